/*
 * Loads game scenes by index and opens one escape panel at a time. Start settles which copy stays,
 * and Update acts only for that one.
 */
#include "scenes/LevelManager.h"

#include "engine/Log.h"
#include "engine/World.h"

#include <string>

namespace bulwark {

using engine::Key;
using engine::Log;

void LevelManager::Start() { world().ClaimPersistent(*this); }

void LevelManager::LoadLevel(int levelIndex) {
    // With three levels, 0 to 2 pass, while -1 and 3 are only logged.
    if (levelIndex < 0 || static_cast<std::size_t>(levelIndex) >= availableGameLevels.size()) {
        Log::Error("LevelManager: no game level at index " + std::to_string(levelIndex) + " (" +
                   std::to_string(availableGameLevels.size()) + " available); nothing loaded");
        return;
    }
    world().LoadScene(availableGameLevels[static_cast<std::size_t>(levelIndex)].name());
}

void LevelManager::Update() {
    // A losing copy lives until the end of its first frame; it must not act meanwhile.
    if (world().Instance<LevelManager>() != this) return;
    if (!input().KeyHeld(Key::Escape) && !input().KeyDown(Key::PadStart)) return;
    // The key can stay held for many frames, so a live panel must stop a second one here.
    if (escapeCanvas.Live()) return;
    if (world().activeSceneName() == "MainMenu") return;
    if (!escapeCanvasPrefab) {
        if (!warnedNoTemplate_) Log::Warning("LevelManager: no escape panel template set");
        warnedNoTemplate_ = true;
        return;
    }
    escapeCanvas = &world().Instantiate(escapeCanvasPrefab, {0, 0, 0});
}

} // namespace bulwark
