/*
 * Pairs each scene name with its builder function, which is handed over here and not called.
 * FirstScene returns one of the names registered here, so the two functions must stay in step.
 */
#include "content/Scenes.h"

#include "content/TestCardScene.h"
#include "content/behaviours/BehavioursContent.h"
#include "content/game/GameScene.h"
#include "content/menu/MainMenuScene.h"
#include "content/menu/ResetDataScene.h"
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
