/*
 * Runs the rating prompt through simulated launches and checks when its panel moves in, which
 * answers silence it and what is left in the preference store. A Launch builds a world of its own
 * and drops it at the end of its scope, so what one launch passes to the next goes through the
 * PlayerFile. Each test builds its objects, runs frames so that the components start, then
 * compares the stored integers and the move-in count. The later tests cover code that shares these
 * keys: the score manager's good time mark and the delayed button's start count.
 */
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/ScoreManager.h"
#include "scenes/MenuPanelFlyIn.h"
#include "services/RateAppButtonDelayed.h"
#include "services/RateAppPanelManager.h"
#include "services/RateAppRelatedButton.h"
#include "services/ShowStoreWebsite.h"
#include "services/StoreWebsiteManager.h"
#include "tests/PlayerFile.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace bulwark {
namespace {

using engine::GameObject;
using engine::World;

// One launch: the manager, a prompt panel tagged "RateAppPanel" resting off to the right,
// and a count of the times it was moved in.
struct Launch {
    // Owns the objects that manager and panel point to, so neither pointer may be used after the
    // Launch is gone.
    test::TestWorld t;
    RateAppPanelManager* manager = nullptr;
    MenuPanelFlyIn* panel = nullptr;
    // Shared with the panel's callback: members are destroyed in reverse order, so this pointer
    // goes before the world does, and the callback's own copy keeps the count alive until then.
    std::shared_ptr<int> shown = std::make_shared<int>(0);

    explicit Launch(const test::PlayerFile& file, bool withPanel = true) {
        file.OpenIn(t.world);
        World::BuildScope scope(t.world);
        manager = &t.world.CreateObject("RateAppPanelManager").AddComponent<RateAppPanelManager>();
        if (!withPanel) return;
        auto& canvas = t.world.CreateObject("Canvas");
        canvas.AddComponent<engine::Canvas>();
        auto& rect = engine::RectTransform::Create(t.world, "RatePanel", &canvas);
        rect.SetSizeDelta({400, 600});
        rect.gameObject().SetTag(RateAppPanelManager::kPanelTag);
        panel = &rect.gameObject().AddComponent<MenuPanelFlyIn>();
        panel->positionT = 1;
        panel->targetPosition = MenuPanelFlyIn::Position::Right;
        panel->methodsOnMoveIn.Add([n = shown] { ++*n; });
    }
};

class RatePrompt : public ::testing::Test {
protected:
    // New for each test. Tests that loop over cases declare a local file of the same name instead,
    // so that no case inherits another's counters.
    test::PlayerFile file;
};

TEST_F(RatePrompt, FreshInstallAsksAtTheFifteenthLaunchAndAgainUntilAnswered) {
    for (int launch = 1; launch <= 16; ++launch) {
        // Built inside the loop, so the previous world is gone before the same file is opened
        // again; only the stored values carry over.
        Launch l(file);
        l.t.RunFor(0.4f);
        EXPECT_EQ(*l.shown, 0) << "not before half a second";
        l.t.RunFor(0.2f);
        EXPECT_EQ(*l.shown, launch >= 15 ? 1 : 0) << "launch " << launch;
        // The second sign of a move: startPosition takes on Right, where the panel was resting,
        // and stays at Center in a launch that shows nothing.
        EXPECT_EQ(l.panel->startPosition, launch >= 15 ? MenuPanelFlyIn::Position::Right : MenuPanelFlyIn::Position::Center);
        EXPECT_EQ(file.store().GetInt("AppRateCounter"), launch);
        EXPECT_EQ(file.store().GetInt("AppButtonDelayedCounter"), launch) << "one start counted per launch";
    }
}

TEST_F(RatePrompt, ChecksFollowTheStoredAnswersAndTheGoodTimeFlag) {
    // Each case seeds the store, makes one check and compares. A check counts first and decides
    // afterwards: a stored 13 becomes 14 and stays quiet, a stored 14 becomes 15 and shows the
    // panel. A rated or never answer stops it before the count, so 14 stays 14.
    struct Case {
        const char* name;
        int counter, later, goodTime, rated, never;
        bool dev;
        bool shown;
        int counterAfter, goodTimeAfter;
    };
    const Case cases[] = {
        {"below the first threshold", 13, 0, 0, 0, 0, false, false, 14, 0},
        {"reaches the first threshold", 14, 0, 0, 0, 0, false, true, 15, 0},
        {"past it, unanswered", 20, 0, 0, 0, 0, false, true, 21, 0},
        {"later: its own threshold", 14, 1, 0, 0, 0, false, true, 15, 0},
        {"good time with a count of 0", 0, 0, 1, 0, 0, false, true, 1, 0},
        {"unexpected later value never shows by count", 30, 2, 0, 0, 0, false, false, 31, 0},
        {"rated: no count, no prompt", 14, 0, 1, 1, 0, false, false, 14, 1},
        {"never: no count, no prompt", 14, 0, 0, 0, 1, false, false, 14, 0},
        {"rated, in a development run: as if unanswered", 14, 0, 0, 1, 0, true, true, 15, 0},
        {"only exactly 1 sets a flag", 13, 0, 2, 2, 7, false, false, 14, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PlayerFile file;
        file.store().SetInt("AppRateCounter", c.counter);
        file.store().SetInt("RateAppLater", c.later);
        file.store().SetInt("RateAppGoodTimeNow", c.goodTime);
        file.store().SetInt("AppWasRated", c.rated);
        file.store().SetInt("RateNever", c.never);
        Launch l(file);
        engine::RunConfig config;
        config.developmentRun = c.dev;
        l.t.world.Configure(config);
        // Starts the manager but ends well before its half-second delay, so the direct call below
        // is the only check and the counter moves by one at most.
        l.t.Frames(1);
        l.manager->CheckShowPanel();
        EXPECT_EQ(*l.shown, c.shown ? 1 : 0);
        EXPECT_EQ(file.store().GetInt("AppRateCounter"), c.counterAfter);
        // Showing the panel uses up a good time (1 becomes 0). A check stopped by an answer leaves
        // the 1, and a stored 2 is not a set flag and stays as it is.
        EXPECT_EQ(file.store().GetInt("RateAppGoodTimeNow"), c.goodTimeAfter);
    }
}

TEST_F(RatePrompt, AnswersAreStoredAndEndTheAsking) {
    Launch l(file);
    l.t.Frames(1);
    RateAppRelatedButton& button = l.t.world.CreateObject("Button").AddComponent<RateAppRelatedButton>();
    file.store().SetInt("AppRateCounter", 20);
    button.RateLaterButtonClick();
    EXPECT_EQ(file.store().GetInt("AppRateCounter"), 0);
    EXPECT_EQ(file.store().GetInt("RateAppLater"), 1);
    // The later answer put the count back to 0, so these checks bring it to 14, one short of the
    // threshold.
    for (int i = 0; i < 14; ++i) l.manager->CheckShowPanel();
    EXPECT_EQ(*l.shown, 0);
    l.manager->CheckShowPanel();
    EXPECT_EQ(*l.shown, 1) << "the 15th check after a later answer";

    file.store().SetInt("AppAlreadyRated", 1);
    EXPECT_FALSE(l.manager->RatePanelAlreadyShown()) << "the store page key is a different one";
    button.RateNeverButtonClick();
    EXPECT_TRUE(l.manager->RatePanelAlreadyShown());
    // Without this the never answer would still hold, and the next expectation would pass whatever
    // the rate button stored.
    file.store().DeleteKey("RateNever");
    button.RateAppButtonClick();
    EXPECT_TRUE(l.manager->RatePanelAlreadyShown());

    button.MovePanelOut();
    EXPECT_EQ(l.panel->targetPosition, MenuPanelFlyIn::Position::Right);
}

TEST_F(RatePrompt, ScoreManagerMarksGoodAndBadTimes) {
    Launch l(file);
    ScoreManager& scores = l.t.world.CreateObject("ScoreManager").AddComponent<ScoreManager>();
    scores.highscoreStreakForRatePanel = 1;
    scores.minimumScoreForRatePanel = 100;
    l.t.Frames(1);
    scores.IncreaseScore(200);
    scores.TryToSetNewHighscore();  // a new best above the minimum: a good time
    EXPECT_TRUE(l.manager->IsGoodTimeToRateApp());
    scores.minimumScoreForRatePanel = 1000;
    // Lifts the score from 200 to 201, which is a new best again but far below the raised minimum
    // of 1000, so the earlier mark is taken back.
    scores.IncreaseScore(1);
    scores.TryToSetNewHighscore();  // a new best below it: a bad one
    EXPECT_FALSE(l.manager->IsGoodTimeToRateApp());
}

TEST_F(RatePrompt, WithoutAPanelTheGoodTimeStaysPending) {
    file.store().SetInt("RateAppGoodTimeNow", 1);
    Launch l(file, false);
    // Long enough for the delayed check to run; finding no panel, it must not use up the flag.
    l.t.RunFor(1);
    EXPECT_TRUE(l.manager->IsGoodTimeToRateApp());
    l.manager->MovePanelOut();  // nothing to move, nothing breaks
}

TEST_F(RatePrompt, SecondManagerInALaterSceneGoesAndTheCheckIsNotRepeated) {
    test::TestWorld t;
    auto build = [](World& w) { w.CreateObject("RateAppPanelManager").AddComponent<RateAppPanelManager>(); };
    t.world.RegisterScene("A", build);
    t.world.RegisterScene("B", build);
    t.world.LoadSceneNow("A");
    // Lets the first manager count its start and make its check before the scene changes. Both
    // counters must still be 1 at the end, so the second manager may add to neither.
    t.RunFor(1);
    t.world.LoadScene("B");
    t.RunFor(1);
    EXPECT_EQ(t.world.CountObjectsOfType<RateAppPanelManager>(), 1);
    EXPECT_EQ(t.world.prefs().GetInt("AppRateCounter"), 1);
    EXPECT_EQ(t.world.prefs().GetInt("AppButtonDelayedCounter"), 1);
}

TEST_F(RatePrompt, DelayedButtonAppearsFromTheStartItWaitsFor) {
    struct Case {
        int storedStarts, enableAfter;
        bool active;
    };
    // The current start counts too: 8 stored starts make this the 9th and the button stays hidden,
    // 9 make it the 10th and it appears. A threshold of 0 or 1 is met at the first start.
    for (const Case& c : {Case{0, 10, false}, Case{8, 10, false}, Case{9, 10, true}, Case{0, 1, true}, Case{0, 0, true}}) {
        SCOPED_TRACE(testing::Message() << c.storedStarts << " starts before, enable after " << c.enableAfter);
        test::PlayerFile file;
        file.store().SetInt("AppButtonDelayedCounter", c.storedStarts);
        Launch l(file, false);
        GameObject* button = nullptr;
        {
            World::BuildScope scope(l.t.world);
            button = &l.t.world.CreateObject("RateButton");
            button->AddComponent<RateAppButtonDelayed>().enableAfterStartCount = c.enableAfter;
        }
        l.t.Frames(1);
        EXPECT_EQ(button->activeSelf(), c.active);
    }
}

TEST_F(RatePrompt, StorePageIsLoggedOpenedAndRemembered) {
    test::TestWorld t;
    auto opener = std::make_shared<engine::RecordingUrlOpener>();
    // Put in place before the press, so the address is recorded and no browser opens.
    t.world.services().urlOpener = opener;
    t.world.CreateObject("StoreWebsiteManager").AddComponent<StoreWebsiteManager>();
    ShowStoreWebsite& button = t.world.CreateObject("StoreButton").AddComponent<ShowStoreWebsite>();
    t.Frames(1);
    engine::LogCapture log;
    button.ShowWebsite();
    const std::string page = "https://play.google.com/store/apps/details?id=com.example.bulwark";
    EXPECT_TRUE(log.Contains("Rate App: " + page));
    EXPECT_EQ(opener->opened, std::vector<std::string>{page});
    EXPECT_EQ(t.world.prefs().GetInt("AppAlreadyRated"), 1);
}

} // namespace
} // namespace bulwark
