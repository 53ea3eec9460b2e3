#include "content/Scenes.h"

#include "content/BehavioursContent.h"
#include "content/GameScene.h"
#include "content/MainMenuScene.h"
#include "content/TestCardScene.h"
#include "engine/World.h"

namespace bulwark::content {

void RegisterScenes(engine::World& world) {
    world.RegisterScene(kMainMenuScene, BuildMainMenu);
    world.RegisterScene(kGameScene, BuildGameScene);
    world.RegisterScene(kTestCardScene, BuildTestCardScene);
    world.RegisterScene(kResetDataScene, BuildResetDataScene);
}

std::string_view FirstScene() { return kMainMenuScene; }

} // namespace bulwark::content
