// The main menu's layout: the areas kept for later features stay free, and the settings
// card works as a player meets it.
#include "content/game/GameScene.h"
#include "content/menu/MainMenuScene.h"
#include "content/ui/MenuLayout.h"
#include "content/Scenes.h"
#include "content/game/ScreenShake.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "scenes/AnimationManager.h"
#include "services/SocialManager.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

using namespace bulwark;
using namespace bulwark::content;
using bulwark::test::TestWorld;
using engine::RectF;
namespace layout = content::menu_layout;

namespace {

RectF Box(const layout::Area& a, engine::Vec2 parentCentre = {0, 0}) {
    const engine::Vec2 c = parentCentre + a.centre;
    return {c.x - a.size.x / 2, c.y - a.size.y / 2, a.size.x, a.size.y};
}

bool Overlap(const RectF& a, const RectF& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Inside(const RectF& inner, const RectF& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Every area of a group lies inside `outer` and none overlaps another.
void ExpectApartInside(std::span<const layout::Area> areas, const RectF& outer, engine::Vec2 centre = {0, 0}) {
    for (std::size_t i = 0; i < areas.size(); ++i) {
        EXPECT_TRUE(Inside(Box(areas[i], centre), outer)) << areas[i].name;
        for (std::size_t j = i + 1; j < areas.size(); ++j)
            EXPECT_FALSE(Overlap(Box(areas[i], centre), Box(areas[j], centre)))
                << areas[i].name << " / " << areas[j].name;
    }
}

const layout::Area kMenuAreas[] = {
    layout::kSettingsButton, layout::kDevButtons, layout::kTitle, layout::kBest,   layout::kPlay,   layout::kQuit,
    layout::kServiceRow,     layout::kMoreGames,  layout::kNoAds, layout::kModeRow, layout::kVersion, layout::kBanner,
    layout::kPromotionCard,
};
// The areas the menu itself leaves empty for the features that come with their own files.
const layout::Area kKeptAreas[] = {layout::kDevButtons, layout::kServiceRow, layout::kMoreGames, layout::kNoAds,
                                   layout::kBanner};

struct MainMenuTest : ::testing::Test {
    TestWorld t;
    void SetUp() override {
        t.world.AddSystem<engine::UISystem>();
        content::RegisterScenes(t.world);
        // A returning player: the first start's invitation has a test of its own.
        t.world.prefs().SetInt(SocialManager::kFirstSignInKey, 0);
        ASSERT_TRUE(t.world.LoadSceneNow(content::kMainMenuScene));
        t.Frames(2);
    }
    engine::RectTransform* Rect(const char* name) {
        engine::GameObject* o = t.world.Find(name);
        return o ? o->GetComponent<engine::RectTransform>() : nullptr;
    }
};

} // namespace

TEST(MenuLayoutTest, AreasFitTheirParentsAndNeverOverlap) {
    const RectF canvas{-540, -960, 1080, 1920};
    ExpectApartInside(kMenuAreas, canvas);
    ExpectApartInside(layout::kServiceSlots, Box(layout::kServiceRow), layout::kServiceRow.centre);
    ExpectApartInside(layout::kModeSlots, Box(layout::kModeRow), layout::kModeRow.centre);

    const engine::Vec2 card = layout::kSettingsCardSize;
    const RectF cardBox{-card.x / 2, -card.y / 2, card.x, card.y};
    const layout::Area settings[] = {layout::kSettingsSwitches, layout::kFeedback, layout::kResetData,
                                     layout::kSettingsClose};
    ExpectApartInside(settings, cardBox);
    ExpectApartInside(layout::kSwitchSlots, Box(layout::kSettingsSwitches), layout::kSettingsSwitches.centre);
}

TEST_F(MainMenuTest, EveryAreaIsBuiltWhereTheLayoutSaysAndTheKeptOnesStayEmpty) {
    for (const layout::Area& a : kMenuAreas) {
        engine::RectTransform* rect = Rect(a.name);
        ASSERT_NE(rect, nullptr) << a.name;
        const RectF r = rect->Rect();  // canvas units from the bottom-left corner
        EXPECT_NEAR(r.x + r.w / 2 - 540, a.centre.x, 0.01f) << a.name;
        EXPECT_NEAR(r.y + r.h / 2 - 960, a.centre.y, 0.01f) << a.name;
        EXPECT_NEAR(r.w, a.size.x, 0.01f) << a.name;
        EXPECT_NEAR(r.h, a.size.y, 0.01f) << a.name;
    }
    // Nothing the menu draws on its own reaches into a kept area (its panels are off
    // screen or hidden until opened); what a feature puts in its area stays inside it.
    std::vector<engine::Graphic*> graphics;
    t.world.FindObjectsOfType(graphics);
    const auto under = [](const engine::GameObject* o, const engine::GameObject* area) {
        for (; o; o = o->parent())
            if (o == area) return true;
        return false;
    };
    for (const layout::Area& a : kKeptAreas) {
        const engine::RectTransform* area = Rect(a.name);
        const RectF kept = area->ScreenRect();
        for (const engine::Graphic* g : graphics) {
            const auto* rect = g->GetComponent<engine::RectTransform>();
            const std::string& name = g->gameObject().name();
            if (!rect || name == "MenuBackground" || name == "SettingsBackdrop" || name == "UpdateNoticeBackdrop") continue;
            const RectF r = rect->ScreenRect();
            if (r.w <= 0 || r.h <= 0) continue;  // hidden
            if (under(&g->gameObject(), &area->gameObject())) {
                EXPECT_TRUE(Inside(r, kept)) << name << " reaches out of " << a.name;
            } else {
                EXPECT_FALSE(Overlap(r, kept)) << name << " reaches into " << a.name;
            }
        }
    }
}

TEST_F(MainMenuTest, SettingsCardOpensEverySwitchSaysOnOrOffAndItCloses) {
    engine::RectTransform* card = Rect("SettingsCard");
    ASSERT_NE(card, nullptr);
    const RectF screen{0, 0, 1080, 1920};
    EXPECT_FALSE(Overlap(card->ScreenRect(), screen)) << "off screen until opened";

    ASSERT_TRUE(t.TapWidget("SettingsButton"));
    t.RunFor(1);
    EXPECT_TRUE(Inside(card->ScreenRect(), screen));
    EXPECT_TRUE(content::ScreenShake::StoredEnabled(t.world));
    // Each switch says which way it stands and stores the player's choice.
    struct Switch {
        const char* button;
        const char* label;
        const char* key;
        const char* on;
        const char* off;
    };
    const Switch switches[] = {
        {"SoundSwitch", "SoundSwitchLabel", "SoundOn", "Sound on", "Sound off"},
        {"MusicSwitch", "MusicSwitchLabel", "MusicOn", "Music on", "Music off"},
        {"ShakeSwitch", "ShakeSwitchLabel", "ScreenShake", "Shake on", "Shake off"},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.button);
        auto* label = t.world.Find(s.label)->GetComponent<engine::UIText>();
        EXPECT_EQ(label->text(), s.on);
        ASSERT_TRUE(t.TapWidget(s.button));
        EXPECT_EQ(label->text(), s.off);
        EXPECT_EQ(t.world.prefs().GetInt(s.key, -1), 0);
        ASSERT_TRUE(t.TapWidget(s.button));
        EXPECT_EQ(label->text(), s.on);
        EXPECT_EQ(t.world.prefs().GetInt(s.key, -1), 1);
    }

    ASSERT_TRUE(t.TapWidget("SettingsCloseButton"));
    t.RunFor(1);
    EXPECT_FALSE(Overlap(card->ScreenRect(), screen));
}

// The promotion card flew in over the daily challenge: with it shown, the menu's
// buttons and the card keep apart and on screen, whatever shape the window has.
TEST_F(MainMenuTest, WithThePromotionCardShownNoTwoButtonsOverlapAtAnyWindowSize) {
    engine::GameObject* card = t.world.Find("SinglePromotionCard");
    ASSERT_NE(card, nullptr);
    card->transform().SetLocalScale({1, 1, 1});  // as once its first game is in
    auto* ui = t.world.GetSystem<engine::UISystem>();
    for (const engine::IVec2 size : {engine::IVec2{540, 960}, engine::IVec2{1280, 720}, engine::IVec2{360, 640}}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        ui->SetScreenSize(size);
        t.Frames(2);
        // What lies off the canvas (in the bars beside it) is not drawn.
        const RectF window{0, 0, static_cast<float>(size.x), static_cast<float>(size.y)};
        const RectF screen = Rect("MenuBackground")->ScreenRect();
        EXPECT_TRUE(Inside(screen, window));
        std::vector<engine::Button*> buttons;
        t.world.FindObjectsOfType(buttons);
        std::vector<std::pair<std::string, RectF>> shown;
        for (const engine::Button* b : buttons) {
            const RectF r = b->GetComponent<engine::RectTransform>()->ScreenRect();
            if (r.w > 0 && r.h > 0 && Overlap(r, screen)) shown.emplace_back(b->gameObject().name(), r);
        }
        EXPECT_GE(shown.size(), 10u);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(Inside(shown[i].second, screen)) << shown[i].first;
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(Overlap(shown[i].second, shown[j].second)) << shown[i].first << " / " << shown[j].first;
        }
    }
}

// "Loading games..." and "No connection" were drawn over the list's third item.
TEST_F(MainMenuTest, TheMoreGamesStatusLinesCoverNoItemAndNoButton) {
    const RectF list = Rect("MoreGamesList")->ScreenRect();
    const RectF close = Rect("MoreGamesCloseButton")->ScreenRect();
    const RectF card = Rect("MoreGamesCard")->ScreenRect();
    const RectF loading = Rect("MoreGamesLoading")->ScreenRect();
    const RectF offline = Rect("MoreGamesNoConnection")->ScreenRect();
    for (const auto& [name, r] : {std::pair{"loading", loading}, std::pair{"no connection", offline}}) {
        EXPECT_FALSE(Overlap(r, list)) << name << " over the list";
        EXPECT_FALSE(Overlap(r, close)) << name << " over the close button";
        EXPECT_TRUE(Inside(r, card)) << name;
    }
    EXPECT_FALSE(Overlap(loading, offline)) << "both can show at once";
}

// The first start: the sign-in invitation comes alone, a card over the dimmed menu that
// takes every press, and the update notice opens only once it is answered, either way.
TEST(MainMenuFirstStartTest, TheInvitationComesAloneAndTheNoticeOnlyAfterItsAnswer) {
    for (const char* answer : {"InvitationNotNowButton", "InvitationSignInButton"}) {
        SCOPED_TRACE(answer);
        TestWorld t;
        t.world.AddSystem<engine::UISystem>();
        content::RegisterScenes(t.world);
        ASSERT_TRUE(t.world.LoadSceneNow(content::kMainMenuScene));
        t.RunFor(8);  // well past the notice's own wait
        engine::GameObject* invitation = t.world.Find("SignInInvitation");
        ASSERT_NE(invitation, nullptr);
        const RectF screen{0, 0, 1080, 1920};
        const RectF dim = t.world.Find("SignInInvitationBackdrop")->GetComponent<engine::RectTransform>()->ScreenRect();
        EXPECT_TRUE(Inside(screen, dim)) << "the whole menu is dimmed";
        const RectF card = t.world.Find("SignInInvitationCard")->GetComponent<engine::RectTransform>()->ScreenRect();
        EXPECT_TRUE(Inside(card, screen));
        engine::GameObject* notice = t.world.Find("UpdateNotice");
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->transform().localScale().x, 0.0f) << "no notice over the invitation";

        ASSERT_TRUE(t.TapWidget("PlayButton"));
        EXPECT_EQ(t.world.activeSceneName(), content::kMainMenuScene) << "the menu under the card takes no press";
        ASSERT_TRUE(t.TapWidget(answer));
        EXPECT_EQ(t.world.Find("SignInInvitation"), nullptr) << "answered, it goes";
        t.RunFor(1);
        EXPECT_EQ(notice->transform().localScale().x, 1.0f) << "the notice follows the answer";
    }
}

// Left alone, the menu draws at the idle rate; a touch brings back the rate asked for,
// and the game scene never inherits the idle one.
TEST_F(MainMenuTest, AnIdleMenuSlowsDownUntilTouchedAndTheGameKeepsItsRate) {
    struct Case {
        int asked, idle;
    } cases[] = {{0, 30}, {120, 30}, {20, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        engine::Time& time = t.world.time();
        time.SetTargetFrameRate(c.asked);
        t.world.LoadScene(content::kMainMenuScene);
        t.Frames(2);
        EXPECT_EQ(time.targetFrameRate(), c.asked);
        t.RunFor(2.2f);
        EXPECT_EQ(time.targetFrameRate(), c.idle);
        engine::Input& in = t.world.input();
        in.BeginFrame();
        in.SetPointerPosition(in.PointerPosition() + engine::Vec2(3, 0));
        t.world.Frame(t.frameTime);
        EXPECT_EQ(time.targetFrameRate(), c.asked) << "the pointer moved";
        t.RunFor(2.2f);
        ASSERT_EQ(time.targetFrameRate(), c.idle);
        t.world.LoadScene(content::kGameScene);
        t.Frames(2);
        EXPECT_EQ(time.targetFrameRate(), c.asked) << "the game keeps the asked-for rate";
        t.RunFor(3);
        EXPECT_EQ(time.targetFrameRate(), c.asked);
    }
}
