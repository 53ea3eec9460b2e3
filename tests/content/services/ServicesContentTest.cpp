// The player services as the scenes build them: panels, buttons and where they lead.
#include "content/menu/MainMenuScene.h"
#include "content/Scenes.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "tests/PlayerFile.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace bulwark {
namespace {

using engine::RectF;

bool OnScreen(engine::World& world, const char* name) {
    engine::GameObject* o = world.Find(name);
    auto* rect = o ? o->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) return false;
    const RectF r = rect->ScreenRect();
    return r.x >= -1 && r.y >= -1 && r.x + r.w <= 1081 && r.y + r.h <= 1921;
}

struct MenuWithServices : ::testing::Test {
    test::TestWorld t;
    std::shared_ptr<engine::RecordingUrlOpener> opener = std::make_shared<engine::RecordingUrlOpener>();
    engine::PreferenceStore& Prefs() { return t.world.prefs(); }
    void Start() {
        t.world.services().urlOpener = opener;
        t.world.AddSystem<engine::UISystem>();
        content::RegisterScenes(t.world);
        Prefs().SetInt("FirstSignIn", 0);  // a returning player: no sign-in card over the menu
        ASSERT_TRUE(t.world.LoadSceneNow(content::kMainMenuScene));
    }
};

TEST_F(MenuWithServices, RatePromptFliesInFromTheRightAndItsButtonsAnswer) {
    Prefs().SetInt("AppRateCounter", 14);
    Start();
    t.RunFor(0.3f);
    EXPECT_FALSE(OnScreen(t.world, "RateCard"));
    t.RunFor(1.5f);
    ASSERT_TRUE(OnScreen(t.world, "RateCard"));

    ASSERT_TRUE(t.TapWidget("RateNowButton"));
    t.RunFor(1.5f);
    EXPECT_FALSE(OnScreen(t.world, "RateCard"));
    EXPECT_EQ(Prefs().GetInt("AppWasRated"), 1);
    EXPECT_EQ(Prefs().GetInt("AppAlreadyRated"), 1);
    EXPECT_EQ(opener->opened, std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.example.bulwark"});
}

TEST(MenuServices, RateButtonWaitsForTheTenthStart) {
    test::PlayerFile file;
    file.store().SetInt("AppButtonDelayedCounter", 8);
    file.store().SetInt("FirstSignIn", 0);  // a returning player: no sign-in card over the menu
    auto opener = std::make_shared<engine::RecordingUrlOpener>();
    for (int start = 9; start <= 10; ++start) {
        test::TestWorld t;
        file.OpenIn(t.world);
        t.world.services().urlOpener = opener;
        t.world.AddSystem<engine::UISystem>();
        content::RegisterScenes(t.world);
        ASSERT_TRUE(t.world.LoadSceneNow(content::kMainMenuScene));
        t.Frames(2);
        EXPECT_EQ(t.TapWidget("RateButton"), start == 10) << "start " << start;
    }
    EXPECT_EQ(opener->opened.size(), 1u);
}

} // namespace
} // namespace bulwark
