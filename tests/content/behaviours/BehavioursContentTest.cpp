// The behaviours where a player meets them: the holiday snow on the menu's dates, the
// feedback panel, the data reset, and the game's ball-count swell and floating points.
#include "behaviours/SizePingPong.h"
#include "content/behaviours/BehavioursContent.h"
#include "content/game/GameScene.h"
#include "content/menu/MainMenuScene.h"
#include "content/Scenes.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/render/TextLabel.h"
#include "engine/services/Analytics.h"
#include "engine/services/Clock.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "game/EnemyBlock.h"
#include "game/Player_Fortress.h"
#include "game/ScoreManager.h"
#include "tests/TestWorld.h"
#include "tests/common/ScriptedRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace bulwark;
using namespace std::chrono;
using bulwark::test::TestWorld;

namespace {

// A date outside the snow season, for tests that do not care about the date. The rig's clock runs
// an hour ahead of UTC, so it is 13:00 locally.
const sys_seconds kSomeNoon = sys_days(2026y / 3 / 10) + hours(12);

// Builds a whole content scene as a launch would: stored values and the clock are set before the
// load, because the scene's objects read them while starting. Changing them afterwards would leave
// those objects with the old values.
struct SceneRig {
    TestWorld t;
    // stored: what earlier runs left in the store.
    explicit SceneRig(const char* scene, sys_seconds nowUtc = kSomeNoon,
                      const std::function<void(engine::PreferenceStore&)>& stored = {}) {
        t.world.prefs().SetInt("FirstSignIn", 0);  // a returning player: no sign-in card over the menu
        // Runs after the default above, so a test may override it.
        if (stored) stored(t.world.prefs());
        t.world.services().clock = std::make_shared<engine::ManualClock>(nowUtc, hours(1));
        t.world.AddSystem<engine::UISystem>();
        content::RegisterScenes(t.world);
        EXPECT_TRUE(t.world.LoadSceneNow(scene));
        // Three frames and not one: the menu's world decorations are still off after the first
        // frame, as the decorations test below shows.
        t.Frames(3);
    }
    // Gives null both when no active object has that name and when the object lacks the component,
    // so callers check the result before using it.
    template <class T> T* On(const char* name) {
        engine::GameObject* o = t.world.Find(name);
        return o ? o->GetComponent<T>() : nullptr;
    }
};

// Opens the settings card, then one of its entries, and waits for its panel.
void OpenFromSettings(SceneRig& rig, const char* entry) {
    // A failed ASSERT leaves only this helper and the calling test runs on, which is why the
    // feedback test still checks its widgets for null.
    ASSERT_TRUE(rig.t.TapWidget("SettingsButton"));
    rig.t.RunFor(1);
    ASSERT_TRUE(rig.t.TapWidget(entry));
    rig.t.RunFor(1);
}

} // namespace

TEST(MenuSnowTest, FallsFromTwentiethOfDecemberToSixthOfJanuaryByTheLocalDate) {
    struct Case {
        const char* name;
        sys_seconds utc;  // the clock runs at UTC+1
        bool snow;
    };
    // The border rows lie one minute either side of local midnight. 22:59 UTC on 19 December is
    // 23:59 local, so no snow. 23:00 UTC is 00:00 on the 20th, so snow falls although the UTC date
    // is still the 19th. January mirrors this: 23:00 UTC on the 6th is already the 7th. Deciding
    // by the UTC date would fail both midnight rows.
    const Case cases[] = {
        {"19 December, 23:59", sys_days(2026y / 12 / 19) + hours(22) + minutes(59), false},
        {"20 December, 00:00", sys_days(2026y / 12 / 19) + hours(23), true},
        {"24 December", sys_days(2026y / 12 / 24) + hours(11), true},
        {"1 January", sys_days(2027y / 1 / 1) + hours(11), true},
        {"6 January, 23:59", sys_days(2027y / 1 / 6) + hours(22) + minutes(59), true},
        {"7 January, 00:00", sys_days(2027y / 1 / 6) + hours(23), false},
        {"15 July", sys_days(2026y / 7 / 15) + hours(11), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each date, since the clock has to be in place before the menu loads.
        SceneRig rig(content::kMainMenuScene, c.utc);
        engine::GameObject* snow = rig.t.world.Find("SeasonalSnow");
        engine::GameObject* layer = rig.t.world.Find("MenuWorldDecorations");
        // Guards the rows without snow: if the decorations as a whole were still off, the missing
        // snow would prove nothing about the date.
        ASSERT_NE(layer, nullptr) << "the decorations are on after the first frame";
        if (c.snow) {
            ASSERT_NE(snow, nullptr);
            EXPECT_TRUE(snow->activeInHierarchy());
        } else {
            EXPECT_EQ(snow, nullptr) << "inactive objects are not found";
        }
    }
}

TEST(MenuDecorationsTest, DrawNoRandomNumbersInTheMenusFirstFrameSoAutoplayGamesStayTheSame) {
    // Set up by hand because SceneRig already runs three frames, and this test has to look at the
    // menu after exactly one.
    TestWorld t;
    // Takes over the presentation random source before the scene loads and records the range of
    // each float drawn, so the test can tell what was asked for.
    test::ScriptedRandom random(t.world.presentation());
    random.floats.assign(200, 0.5f);
    content::RegisterScenes(t.world);
    ASSERT_TRUE(t.world.LoadSceneNow(content::kMainMenuScene));
    t.Frames(1);
    EXPECT_EQ(t.world.Find("MenuWorldDecorations"), nullptr) << "still off: none of its start values drawn";
    EXPECT_EQ(t.world.Find("TitleArea")->GetComponent<SizePingPong>()->startOffset, 0) << "the title's pulse drew nothing";
    // Makes three frames in all, the same count SceneRig waits.
    t.Frames(2);
    EXPECT_NE(t.world.Find("MenuWorldDecorations"), nullptr);
    const auto& ranges = random.floatRanges;
    // The search proves only that this range was drawn at some time. That it came after the first
    // frame follows from the decorations being absent above.
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), std::pair<float, float>(-18, 18)), ranges.end())
        << "their random start values come next";
}

// Typed as a player types: into the focused field, one frame at a time. After SEND the
// keyboard stays with the field, and the status follows what is typed.
TEST(MenuFeedbackTest, SendPassesTheTypedReportOnOnlyFromSixteenCharactersAndTypingGoesOnInTheField) {
    SceneRig rig(content::kMainMenuScene);
    OpenFromSettings(rig, "FeedbackButton");
    auto* field = rig.On<engine::InputField>("FeedbackField");
    auto* status = rig.On<engine::UIText>("FeedbackStatus");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(status, nullptr);
    // The cast is unchecked: it relies on the test world's analytics service being the recording
    // one.
    auto& analytics = static_cast<engine::RecordingAnalytics&>(*rig.t.world.services().analytics);
    // Drops what loading the menu and opening the panel may have recorded, so the counts below are
    // SEND's alone.
    analytics.Clear();
    // The text goes in between BeginFrame and Frame, so it belongs to exactly one frame and is not
    // typed twice.
    const auto type = [&](const char* text) {
        rig.t.world.input().BeginFrame();
        rig.t.world.input().AppendText(text);
        rig.t.world.Frame(rig.t.frameTime);
    };

    ASSERT_TRUE(rig.t.TapWidget("FeedbackField"));
    type("Ball stuck here");  // 15
    // Fifteen characters are one short, so SEND is refused: no event, a hint instead, and the text
    // stays for the player to finish.
    ASSERT_TRUE(rig.t.TapWidget("FeedbackSendButton"));
    EXPECT_TRUE(analytics.events().empty());
    EXPECT_EQ(status->text(), "A little more, please.");
    EXPECT_TRUE(field->isFocused()) << "the player can go on typing";

    // One more character gives the full sixteen only because the refused SEND kept the first
    // fifteen.
    type("!");  // 16: long enough now
    EXPECT_EQ(field->text(), "Ball stuck here!");
    EXPECT_EQ(status->text(), "") << "the hint goes once the text is long enough";
    ASSERT_TRUE(rig.t.TapWidget("FeedbackSendButton"));
    // Stops the test here if the count is wrong, before the events are indexed.
    ASSERT_EQ(analytics.events().size(), 1u);
    EXPECT_EQ(analytics.events()[0].name, "BugReport");
    EXPECT_EQ(std::get<std::string>(analytics.events()[0].params.at(0).value), "Ball stuck here!");
    EXPECT_EQ(status->text(), "Thank you, sent.");
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->isFocused());

    type("Also");
    EXPECT_EQ(field->text(), "Also") << "typing after SEND shows in the field";
    EXPECT_EQ(status->text(), "") << "a new report begun: the thanks go";
    ASSERT_TRUE(rig.t.TapWidget("FeedbackCloseButton"));
    EXPECT_FALSE(field->isFocused()) << "a closed panel takes no typing";
}

TEST(MenuResetTest, ConfirmedResetClearsTheStoreAndTheMenuComesBackWithFreshManagers) {
    // The score is stored before the load, so the first ScoreManager starts with 812 in memory.
    // Without that, the zero at the end would not show that the manager was renewed.
    SceneRig rig(content::kMainMenuScene, kSomeNoon, [](engine::PreferenceStore& p) { p.SetInt("Highscore", 812); });
    auto& prefs = rig.t.world.prefs();
    ASSERT_NE(rig.t.world.Instance<ScoreManager>(), nullptr);
    EXPECT_EQ(rig.t.world.Instance<ScoreManager>()->highscore, 812);

    OpenFromSettings(rig, "ResetDataButton");
    ASSERT_TRUE(rig.t.TapWidget("ResetCancelButton"));  // a second thought first
    rig.t.RunFor(1);
    EXPECT_EQ(rig.t.world.activeSceneName(), content::kMainMenuScene);
    EXPECT_EQ(prefs.GetInt("Highscore", 0), 812);

    // Cancel leaves the settings card open, so the entry is tapped directly and not through
    // OpenFromSettings.
    ASSERT_TRUE(rig.t.TapWidget("ResetDataButton"));
    rig.t.RunFor(1);
    ASSERT_TRUE(rig.t.TapWidget("ResetConfirmButton"));
    // Two frames are enough to be in the reset scene but not yet back in the menu. The second of
    // waiting below covers the way back.
    rig.t.Frames(2);
    EXPECT_EQ(rig.t.world.activeSceneName(), content::kResetDataScene);
    EXPECT_FALSE(prefs.HasKey("Highscore"));
    rig.t.RunFor(1);
    EXPECT_EQ(rig.t.world.activeSceneName(), content::kMainMenuScene);
    // Asked again after the return, because a manager that still held 812 could have written it
    // back to the store.
    EXPECT_FALSE(prefs.HasKey("Highscore"));
    // The instance is looked up afresh and no pointer is kept from before the reset, since the
    // managers are replaced.
    ASSERT_NE(rig.t.world.Instance<ScoreManager>(), nullptr);
    EXPECT_EQ(rig.t.world.Instance<ScoreManager>()->highscore, 0) << "not the old one kept in memory";
    EXPECT_EQ(rig.On<engine::UIText>("HighscoreValue")->text(), "0");
}

TEST(GameBehavioursTest, BallCountSwellsOnceWhenItGrowsAndBrokenBlocksLeaveTheirPointsFloating) {
    SceneRig rig(content::kGameScene);
    rig.t.world.time().SetTimeScale(1);  // as after the first touch
    Player_Fortress* fortress = rig.t.world.Instance<Player_Fortress>();
    ASSERT_NE(fortress, nullptr);
    engine::GameObject& label = fortress->ballsTextMesh->gameObject();
    EXPECT_EQ(label.transform().localScale().x, 1);

    fortress->IncreaseBallCount(1);
    float largest = 1;
    // The swell begins and ends inside these thirty frames, so the peak has to be sampled after
    // each one; looking only at the end would find the resting size.
    for (int i = 0; i < 30; ++i) {
        rig.t.Frames(1);
        largest = std::max(largest, label.transform().localScale().x);
    }
    EXPECT_GT(largest, 1.3f);
    EXPECT_EQ(label.transform().localScale().x, 1) << "back at rest";
    // Once disabled the pulse no longer writes the scale, so the label stays at exactly 1 until
    // the next growth.
    EXPECT_FALSE(label.GetComponent<SizePingPong>()->enabled());

    std::vector<EnemyBlock*> blocks;
    rig.t.world.FindObjectsOfType(blocks);
    ASSERT_FALSE(blocks.empty());
    EnemyBlock& block = *blocks.front();
    // Position and points are copied before the block is broken, because the block should not be
    // read after its destruction.
    const engine::Vec3 at = block.transform().position();
    const int points = block.maxHealth;
    // Removing exactly the remaining health destroys the block in one call, and its popup can be
    // found at once, without a frame between.
    block.RemoveHealth(block.health);
    engine::GameObject* popup = rig.t.world.Find("ScorePopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetComponent<engine::TextLabel>()->text(), "+" + std::to_string(points));
    // The popup is caught in mid-flight at 0.3 s, more than 0.3 units up. After 0.9 s in all it
    // must be gone.
    rig.t.RunFor(0.3f);
    EXPECT_GT(popup->transform().position().y, at.y + 0.3f);
    rig.t.RunFor(0.6f);
    EXPECT_EQ(rig.t.world.Find("ScorePopup"), nullptr);
}
