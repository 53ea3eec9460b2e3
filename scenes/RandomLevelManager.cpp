/*
 * Draws a scene name from availableScenes and hands it to the world to load, with an empty name as
 * the sign for no scene.
 */
#include "scenes/RandomLevelManager.h"

#include "engine/Log.h"
#include "engine/World.h"

namespace bulwark {

void RandomLevelManager::Start() {
    // A holder already marked for destruction counts as gone, so this manager can take its place.
    if (const auto* held = world().Instance<RandomLevelManager>(); !held || held->IsMarkedForDestroy()) world().ClaimScene(*this);
}

SceneObject RandomLevelManager::GetRandomScene() const {
    if (availableScenes.empty()) {
        engine::Log::Error("RandomLevelManager on '" + gameObject().name() +
                           "': availableScenes is empty; no scene to pick");
        return {};
    }
    // The check above keeps this range from being empty.
    const int i = world().rules().Range(0, static_cast<int>(availableScenes.size()));
    return availableScenes[static_cast<std::size_t>(i)];
}

void RandomLevelManager::LoadRandomScene() {
    const SceneObject scene = GetRandomScene();
    if (scene.name().empty()) return;  // already reported
    world().LoadScene(scene.name());
}

} // namespace bulwark
