// The ads in the real scenes, with the house networks and a small inventory: the
// menu's banner, the interstitial at the end of a game, and the rewarded video that
// grants the ball bonus.
#include "ads/AdsManager.h"
#include "ads/house/HouseBrenvoAds.h"
#include "ads/house/HousePelmorAds.h"
#include "ads/house/PromotedGames.h"
#include "content/game/DailyChallenge.h"
#include "content/game/GameScene.h"
#include "content/menu/MainMenuScene.h"
#include "content/replay/ReplayRecorder.h"
#include "content/ui/MenuLayout.h"
#include "content/Scenes.h"
#include "engine/Image.h"
#include "engine/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "game/FieldManager.h"
#include "game/GameStateManager.h"
#include "game/Player_Fortress.h"
#include "game/ScoreManager.h"
#include "services/RateAppPanelManager.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bulwark;
using engine::RectF;

namespace {

// The comparisons are strict, so rectangles that only share an edge do not overlap: with a from 0
// to 10 and b starting at 10, the test 10 < 10 fails.
bool Overlap(const RectF& a, const RectF& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
// Allows half a unit of slack on each side for rounding. With outer starting at 10, an inner edge
// at 9.6 passes and one at 9.4 does not.
bool Inside(const RectF& inner, const RectF& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.x + inner.w <= outer.x + outer.w + 0.5f &&
           inner.y + inner.h <= outer.y + outer.h + 0.5f;
}

// Each test gets its own world, so stored preferences and ad dates do not carry over from one test
// to the next. SetUp only registers the scenes; a test first stores the preferences it needs and
// then loads a scene.
struct AdsScenesTest : ::testing::Test {
    test::TestWorld t;
    void SetUp() override {
        t.world.AddSystem<engine::UISystem>();
        // Both networks share this one inventory, and its single game uses the same picture
        // throughout, so whichever network serves an ad has something to show.
        auto inventory = std::make_shared<PromotedGames>();
        auto picture = std::make_shared<const engine::Image>(90, 160, engine::Color{0.3f, 0.6f, 0.9f, 1});
        inventory->Add({"Lantern Keep", "https://store.example/lantern", picture, {picture, picture}});
        t.world.services().pelmorAds = std::make_shared<HousePelmorAds>(t.world, inventory);
        t.world.services().brenvoAds = std::make_shared<HouseBrenvoAds>(t.world, inventory);
        content::RegisterScenes(t.world);
    }
    engine::PreferenceStore& Prefs() { return t.world.prefs(); }
    engine::GameObject* Find(const char* name) { return t.world.Find(name); }
    // Sets the state directly instead of playing to a loss, then runs a second of frames so that
    // whatever answers the end of a game is on screen when the caller looks.
    void EndTheGame() {
        t.world.Instance<GameStateManager>()->SetGameState(GameStateManager::GameState::GameOver);
        t.RunFor(1);
    }
};

} // namespace

TEST_F(AdsScenesTest, NoAdsForAnHourSaysUntilWhenOncePressed) {
    Prefs().SetInt("FirstSignIn", 0);  // a returning player: no sign-in card over the menu
    ASSERT_TRUE(t.world.LoadSceneNow(content::kMainMenuScene));
    t.RunFor(0.5f);
    auto* caption = Find("NoAdsButtonCaption")->GetComponent<engine::UIText>();
    EXPECT_EQ(caption->text(), "No ads for an hour");
    ASSERT_TRUE(t.TapWidget("NoAdsButton"));
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test that leaves the time itself open.
    EXPECT_EQ(caption->text().rfind("No ads until ", 0), 0u) << caption->text();
    EXPECT_TRUE(Prefs().HasKey(AdsManager::kNextAdDateKey));
}

TEST_F(AdsScenesTest, MenuBannerSitsInItsAreaClearOfEveryButton) {
    ASSERT_TRUE(t.world.LoadSceneNow(content::kMainMenuScene));
    t.RunFor(1);
    engine::GameObject* strip = Find("HouseBanner");
    ASSERT_NE(strip, nullptr);
    const RectF banner = strip->GetComponent<engine::RectTransform>()->ScreenRect();
    const RectF area = Find(content::menu_layout::kBanner.name)->GetComponent<engine::RectTransform>()->ScreenRect();
    EXPECT_TRUE(Inside(banner, area));
    std::vector<engine::Button*> buttons;
    t.world.FindObjectsOfType(buttons);
    // Guards the loop below, which would pass without checking anything if no buttons were found.
    ASSERT_GT(buttons.size(), 3u);
    for (const engine::Button* b : buttons) {
        // The strip would overlap itself, so it is left out if it is a button too.
        if (&b->gameObject() == strip) continue;
        const RectF r = b->GetComponent<engine::RectTransform>()->ScreenRect();
        // Empty rectangles are skipped because Overlap can still report them: one of zero width
        // and height strictly inside the banner passes all four comparisons.
        if (r.w > 0 && r.h > 0) {
            EXPECT_FALSE(Overlap(r, banner)) << b->gameObject().name();
        }
    }
    // The game has none: the field takes drags anywhere.
    t.world.LoadScene(content::kGameScene);
    t.RunFor(1);
    EXPECT_EQ(Find("HouseBanner"), nullptr);
}

TEST_F(AdsScenesTest, TheEndOfAGameShowsTheInterstitialUnlessTheRatePromptTakesTheMoment) {
    // Both passes share one world and its preferences, so what the first leaves behind has to be
    // cleared at the end of the loop body.
    for (bool rated : {false, true}) {
        SCOPED_TRACE(rated);
        Prefs().SetInt(RateAppPanelManager::kWasRatedKey, rated ? 1 : 0);
        ASSERT_TRUE(t.world.LoadSceneNow(content::kGameScene));
        t.RunFor(1);
        EndTheGame();
        EXPECT_EQ(Find("HouseAdPanel") != nullptr, !rated);
        // Otherwise the first pass's panel could still be found in the second, which expects none.
        if (engine::GameObject* ad = Find("HouseAdPanel")) t.world.Destroy(*ad);
        // Removes any stored ad date, so that a missing ad in the second pass cannot be put down
        // to it.
        Prefs().DeleteKey(AdsManager::kNextAdDateKey);
    }
}

TEST_F(AdsScenesTest, AFinishedRewardedVideoGrantsTheBallBonusAndTheNextGameStartsWithIt) {
    Prefs().SetInt(ScoreManager::kHighscoreKey, 8000);
    ASSERT_TRUE(t.world.LoadSceneNow(content::kGameScene));
    t.RunFor(1.5f);
    auto* offer = Find("RewardOfferPanel")->GetComponent<engine::RectTransform>();
    // The panel rests at y 0 once it is down. The check near the end of this test reads the same
    // coordinate and expects it above 0.
    EXPECT_NEAR(offer->anchoredPosition().y, 0, 0.5f) << "the offer came down";
    ASSERT_TRUE(Find("RewardVideoButton")->GetComponent<engine::Button>()->interactable());
    ASSERT_TRUE(t.TapWidget("RewardVideoButton"));
    t.Frames(1);
    ASSERT_NE(Find("HouseVideoPanel"), nullptr);
    // Long enough for the video to run to its end without a tap on skip; the panel must then have
    // closed by itself.
    t.RunFor(15.5f);
    EXPECT_EQ(Find("HouseVideoPanel"), nullptr);
    EXPECT_EQ(Prefs().GetInt(Player_Fortress::kBallBonusKey), 1);
    // The running game gets the balls at once: 8, against the 5 that a game without the bonus has
    // in the daily test below.
    EXPECT_EQ(t.world.Instance<Player_Fortress>()->ballCount, 8);

    t.world.LoadScene(content::kGameScene);
    t.Frames(2);
    EXPECT_EQ(t.world.Instance<Player_Fortress>()->ballCount, 8) << "the next game starts with the bonus";
    // The same wait that brought the offer down in the first game, so a panel still above 0 is
    // being held back and is not merely late.
    t.RunFor(1.5f);
    EXPECT_GT(Find("RewardOfferPanel")->GetComponent<engine::RectTransform>()->anchoredPosition().y, 0)
        << "no offer while the bonus is held";
}

// The daily board is the same for every player: no video offers balls there, and a
// bonus held from an ordinary game is neither granted (nor claimed by its replay) nor
// used up by the day's waves; the next ordinary game still starts with it.
TEST_F(AdsScenesTest, ADailyGameOffersNoBonusBallsAndLeavesAHeldBonusForTheNextGame) {
    Prefs().SetInt("FirstSignIn", 0);  // a returning player: no sign-in card over the menu
    Prefs().SetInt(ScoreManager::kHighscoreKey, 8000);
    ASSERT_TRUE(t.world.LoadSceneNow(content::kMainMenuScene));
    t.RunFor(0.5f);
    // Waves past the third use up a bonus in a game that takes one.
    const auto playPastTheThirdWave = [this] {
        // Set before the state changes, so that the spawn already finds the count at 3 and no
        // waves have to be played to get there.
        t.world.Instance<FieldManager>()->enemyLives = 3;
        t.world.Instance<GameStateManager>()->SetGameState(GameStateManager::GameState::SpawnEnemies);
        t.Frames(1);
    };
    // The order matters: the second pass leaves the stored bonus at 1, and the ordinary game after
    // the loop relies on it.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "a bonus held" : "none held");
        Prefs().SetInt(Player_Fortress::kBallBonusKey, held ? 1 : 0);
        ASSERT_TRUE(t.TapWidget("DailyButton"));
        t.Frames(1);
        ASSERT_EQ(t.world.activeSceneName(), content::kGameScene);
        // Makes sure this really is a daily game; in an ordinary one the checks below would say
        // nothing about the daily rules.
        ASSERT_TRUE(content::DailyChallenge::DayOfBoard(t.world.Instance<ScoreManager>()->leaderboardID));
        content::ReplayRecorder recorder;
        // One call is enough to open a recording, whose ballBonus flag is then read before the
        // game goes on.
        recorder.BeforeFrame(t.world, t.frameTime);
        ASSERT_NE(recorder.Current(), nullptr);
        EXPECT_FALSE(recorder.Current()->ballBonus);
        t.RunFor(1.5f);
        // Here the panel must not exist at all, unlike the ordinary game with a held bonus, where
        // it exists but stays above its resting place.
        EXPECT_EQ(Find("RewardOfferPanel"), nullptr) << "no offer";
        EXPECT_EQ(Find("RewardVideoButton"), nullptr);
        EXPECT_EQ(t.world.Instance<Player_Fortress>()->ballCount, 5) << "no bonus balls";
        playPastTheThirdWave();
        EXPECT_EQ(Prefs().GetInt(Player_Fortress::kBallBonusKey), held ? 1 : 0) << "a held bonus stays held";
        // Back to the menu, because the next pass taps DailyButton there and the code after the
        // loop taps PlayButton.
        t.world.LoadScene(content::kMainMenuScene);
        t.Frames(3);
    }
    ASSERT_TRUE(t.TapWidget("PlayButton"));
    t.Frames(1);
    EXPECT_EQ(t.world.Instance<Player_Fortress>()->ballCount, 8) << "the next ordinary game starts with it";
    playPastTheThirdWave();
    EXPECT_EQ(Prefs().GetInt(Player_Fortress::kBallBonusKey), 0) << "and uses it up";
}
