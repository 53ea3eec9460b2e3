#include "content/menu/ResetDataScene.h"

#include "behaviours/DeleteStoredPreferences.h"
#include "behaviours/WaitAndEnableObject.h"
#include "content/menu/MainMenuScene.h"
#include "content/ui/Palette.h"
#include "content/ui/Widgets.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "scenes/WaitAndLoadLevel.h"

#include <vector>

namespace bulwark::content {

using engine::GameObject;
using engine::World;
namespace pal = palette;

void BuildResetDataScene(World& world) {
    // The managers kept across scenes hold what they read from the store; they go too, so
    // the menu builds fresh ones that read the cleared store.
    std::vector<engine::Component*> components;
    world.FindObjectsOfType(components, true);
    for (engine::Component* c : components) {
        GameObject* root = &c->gameObject();
        while (root->parent()) root = root->parent();
        if (root->dontDestroyOnLoad() && !root->IsMarkedForDestroy()) world.Destroy(*root);
    }

    GameObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag(engine::Camera::kMainCameraTag);
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.backgroundColor = pal::kBackground;
    camera.letterboxColor = pal::kBackground;
    GameObject& canvas = AddCanvas(world, "ResetCanvas", 0);
    AddLabel(world, "ResetText", canvas, "All data reset", {0, 0}, 64);

    // Cleared a frame later, once the managers are gone: nothing of theirs can write
    // an old value back after the store was emptied.
    GameObject& reset = world.CreateObject("DeleteStoredPreferences");
    reset.AddComponent<DeleteStoredPreferences>();
    reset.SetActive(false);
    auto& clear = world.CreateObject("ClearNextFrame").AddComponent<WaitAndEnableObject>();
    clear.objectsToEnable = {&reset};
    clear.useRealtime = true;

    auto& back = world.CreateObject("BackToMenu").AddComponent<WaitAndLoadLevel>();
    back.levelToLoad = kMainMenuScene;
    back.waitingTime = 0.6f;
}

} // namespace bulwark::content
