/*
 * Drives the scene components that stand between the player and the ad manager, using recording
 * networks in place of real ones. A component calls the AdsManager, which passes the request on to
 * a network; the test then reads what was recorded, or reports the outcome of a video by hand.
 * Each test builds its own AdsWorld, so preferences and records start empty, while the platform
 * setting is process-wide and has to be put back. Components that refresh themselves per frame
 * need a frame between a change and the check.
 */
#include "tests/ads/AdsWorld.h"

#include "ads/AdsRewardedVideoButton.h"
#include "ads/AdsRewardedVideoPanelShowLogic.h"
#include "ads/DisableButtonIfNotIOS.h"
#include "ads/DisableIfNotAndroid.h"
#include "ads/PelmorBannerManager.h"
#include "ads/RemoveAdsScript.h"
#include "ads/ShowAdTestButton.h"
#include "engine/PlatformInfo.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/Player_Fortress.h"
#include "game/ScoreManager.h"
#include "scenes/MenuPanelFlyIn.h"

#include <gtest/gtest.h>

#include <string>

using namespace bulwark;
using bulwark::test::AdsWorld;
using engine::BrenvoShowResult;
using engine::PelmorAdPosition;

namespace {

// The fields are set while the build scope is still open, so the component does not act on
// defaults. Callers expect the banner shown or hidden as soon as this returns, with no frame run
// in between.
PelmorBannerManager& AddBannerManager(AdsWorld& w, bool show, engine::UIText* debug = nullptr) {
    engine::World::BuildScope scope(w.t.world);
    auto& o = w.t.world.CreateObject("Banner");
    auto& m = o.AddComponent<PelmorBannerManager>();
    m.showBanner = show;
    m.bannerPosition = PelmorAdPosition::Bottom;
    m.debugText = debug;
    return m;
}

// The three handlers capture this, so an instance must stay where it was built and must not be
// copied. The world owns the components behind both pointers; tests declare the AdsWorld first so
// that it outlives this.
struct RewardButton {
    AdsRewardedVideoButton* video = nullptr;
    engine::Button* button = nullptr;
    // One letter is added per run: F for completed, S for skipped, C for failed. Comparing the
    // whole string therefore also shows that no other list ran and that none ran twice.
    std::string ran;
    explicit RewardButton(AdsWorld& w) {
        engine::World::BuildScope scope(w.t.world);
        auto& rect = engine::RectTransform::Create(w.t.world, "RewardButton");
        rect.gameObject().AddComponent<engine::UIImage>();
        button = &rect.gameObject().AddComponent<engine::Button>();
        video = &rect.gameObject().AddComponent<AdsRewardedVideoButton>();
        video->videoCompletedEvents->Add([this] { ran += "F"; });
        video->videoSkippedEvents->Add([this] { ran += "S"; });
        video->videoFailedEvents->Add([this] { ran += "C"; });
    }
};

} // namespace

TEST(AdsComponentsTest, BannerManagerShowsAtStartOrHidesWhatAnotherSceneShowed) {
    AdsWorld w;
    w.AddManager();
    AddBannerManager(w, true);
    // The manager makes one unshown banner at its start, and showing makes the second.
    ASSERT_EQ(w.pelmor->banners.size(), 2u);
    const auto& shown = *w.pelmor->banners.back();
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.position, PelmorAdPosition::Bottom);
    AddBannerManager(w, false);
    EXPECT_FALSE(shown.visible);
    EXPECT_TRUE(shown.destroyed);
}

// The retry falls on 5 s and then 10 s. Running 4.9 + 0.2 = 5.1 s crosses the first without a
// manager; 5.0 s more ends at 10.1 s and crosses the second with one.
TEST(AdsComponentsTest, BannerManagerRetriesEveryFiveSecondsUntilTheAdManagerExists) {
    AdsWorld w;
    auto& label = engine::RectTransform::Create(w.t.world, "Debug").gameObject().AddComponent<engine::UIText>();
    PelmorBannerManager& banner = AddBannerManager(w, true, &label);
    EXPECT_FALSE(banner.hasShownBanner);
    w.t.RunFor(4.9f);
    EXPECT_EQ(label.text(), "");
    w.t.RunFor(0.2f);
    EXPECT_EQ(label.text(), "try to show banner") << "no manager yet: keeps trying";
    w.AddManager();
    w.t.RunFor(5.0f);
    EXPECT_TRUE(banner.hasShownBanner);
    EXPECT_EQ(label.text(), "banner shown after loop");
    EXPECT_TRUE(w.pelmor->banners.back()->visible);
}

// Each refused case breaks exactly one of the three conditions, so its reason cannot come from
// another check. 7999 and 8000 pin the limit as inclusive.
TEST(AdsComponentsTest, OfferPanelComesDownOnlyForAHighEnoughBestWithAnAdDueAndNoBonusHeld) {
    struct Case {
        int highscore;
        bool adDue, bonusHeld;
        bool comesIn;
        const char* logged;  // the one reason logged, or "" when the panel comes in
    } cases[] = {
        {7999, true, false, false, "Highscore not high enough for reward"},
        {8000, true, false, true, ""},
        {9000, false, false, false, "Next ad date not reached yet"},
        {9000, true, true, false, "Player already has bonus balls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highscore);
        AdsWorld w;
        w.prefs().SetInt(ScoreManager::kHighscoreKey, c.highscore);
        w.prefs().SetInt(Player_Fortress::kBallBonusKey, c.bonusHeld ? 1 : 0);
        AdsManager& ads = w.AddManager();
        // The clock stays at noon, so pushing the date to 13:00 makes the ad not due. Without this
        // call no date is stored and an ad is due at once.
        if (!c.adDue) ads.RemoveAdsForHours(1);
        w.t.world.CreateObject("Score").AddComponent<ScoreManager>();
        w.t.world.CreateObject("Fortress").AddComponent<Player_Fortress>();
        // Capturing starts before the panel is built, because the reason is logged during the
        // build and is checked before any frame runs.
        engine::LogCapture log;
        MenuPanelFlyIn* fly = nullptr;
        {
            engine::World::BuildScope scope(w.t.world);
            auto& rect = engine::RectTransform::Create(w.t.world, "Offer");
            rect.SetSizeDelta({800, 600});
            fly = &rect.gameObject().AddComponent<MenuPanelFlyIn>();
            // Both ends are above the screen, so a panel that nothing calls in stays out there;
            // the y > 500 check relies on that.
            fly->startPosition = MenuPanelFlyIn::Position::Up;
            fly->targetPosition = MenuPanelFlyIn::Position::Up;
            rect.gameObject().AddComponent<AdsRewardedVideoPanelShowLogic>();
        }
        // All three reasons are looked for each time, so an extra one fails the test too. The
        // std::string makes this a comparison of text, not of pointers.
        for (const char* reason : {"Highscore not high enough for reward", "Next ad date not reached yet",
                                   "Player already has bonus balls"})
            EXPECT_EQ(log.Contains(reason), std::string(reason) == c.logged) << reason;
        w.t.RunFor(1.0f);
        const engine::Vec2 at = fly->GetComponent<engine::RectTransform>()->anchoredPosition();
        if (c.comesIn) {
            EXPECT_NEAR(at.y, 0, 0.5f) << "at its resting place";
        } else {
            EXPECT_GT(at.y, 500) << "still out above";
        }
    }
}

TEST(AdsComponentsTest, RewardButtonIsLiveWhileAVideoIsReadyAndPrefersBrenvo) {
    AdsWorld w;
    w.pelmor->loadsSucceed = false;
    w.AddManager();
    RewardButton b(w);
    w.t.Frames(1);
    EXPECT_FALSE(b.button->interactable());
    b.button->Click();  // swallowed
    w.brenvo->ready.insert("rewardedVideo");
    w.pelmor->loadsSucceed = true;
    // The load requested at the manager's start failed, so a new one is asked for by hand. Both
    // networks then have a video, and the click really tests the preference.
    w.t.world.Instance<AdsManager>()->LoadNewPelmorRewardedVideo();
    w.t.Frames(1);
    ASSERT_TRUE(b.button->interactable());
    b.button->Click();
    EXPECT_EQ(w.brenvo->shown, std::vector<std::string>{"rewardedVideo"});
    EXPECT_EQ(w.pelmor->rewarded.shows, 0);
    w.brenvo->Finish(BrenvoShowResult::Skipped);
    EXPECT_EQ(b.ran, "S");
}

TEST(AdsComponentsTest, ANewRewardListReplacesOnlyTheCompletedList) {
    AdsWorld w;
    w.AddManager();
    RewardButton b(w);
    std::string ran;
    auto other = std::make_shared<engine::Signal<AdsManager>>();
    other->Add([&ran] { ran += "new"; });
    b.video->SetNewVideoRewardEvent(other);
    w.brenvo->ready.insert("rewardedVideo");
    w.t.Frames(1);
    b.button->Click();
    w.brenvo->Finish(BrenvoShowResult::Finished);
    EXPECT_EQ(ran, "new");
    EXPECT_EQ(b.ran, "");
    // No frame has run since the first click, so the button is still live from the frame above.
    // The failed list must still be the original one, since only the completed list was replaced.
    b.button->Click();
    w.brenvo->Finish(BrenvoShowResult::Failed);
    EXPECT_EQ(b.ran, "C");
}

// No Brenvo video is marked ready here, so the click falls through to the Pelmor video that was
// loaded at the manager's start.
TEST(AdsComponentsTest, PelmorRewardThroughTheButtonRunsTheCompletedList) {
    AdsWorld w;
    w.AddManager();
    RewardButton b(w);
    w.t.Frames(1);
    b.button->Click();
    ASSERT_EQ(w.pelmor->rewarded.shows, 1);
    w.pelmor->rewarded.Reward();
    EXPECT_EQ(b.ran, "F");
}

TEST(AdsComponentsTest, PlatformButtonsStayOnlyOnTheirPlatform) {
    using P = engine::PlatformInfo::Platform;
    struct Case {
        P platform;
        bool iosKept, androidKept;
    } cases[] = {{P::Android, false, true}, {P::IPhone, true, false}, {P::Desktop, false, false}};
    for (const Case& c : cases) {
        // Set before the components are added, because they are checked right after AddComponent
        // without a frame.
        engine::PlatformInfo::SetCurrentForTests(c.platform);
        AdsWorld w;
        auto& ios = w.t.world.CreateObject("Ios");
        ios.AddComponent<DisableButtonIfNotIOS>();
        auto& android = w.t.world.CreateObject("Android");
        android.AddComponent<DisableIfNotAndroid>();
        EXPECT_EQ(ios.activeSelf(), c.iosKept);
        EXPECT_EQ(android.activeSelf(), c.androidKept);
    }
    // The override outlives the test's world, so it is put back for the tests that run after this
    // one in the same process.
    engine::PlatformInfo::SetCurrentForTests(P::Desktop);
}

TEST(AdsComponentsTest, ButtonTargetsReachTheManager) {
    AdsWorld w;
    w.AddManager();
    auto& o = w.t.world.CreateObject("Buttons");
    o.AddComponent<ShowAdTestButton>().ShowAd();
    EXPECT_EQ(w.pelmor->interstitials.back()->shows, 1);
    auto& remover = o.AddComponent<RemoveAdsScript>();
    auto& said = w.t.world.CreateObject("Caption").AddComponent<engine::UIText>();
    said.SetText("No ads for an hour");
    remover.confirmation = &said;
    remover.RemoveAdsForHours(1);
    EXPECT_EQ(w.StoredNextAdDate(), "2026-12-24 13:00:00");
    EXPECT_EQ(said.text(), "No ads until 13:00") << "the press says it worked";
    // 23:30 plus one hour is 00:30 on the 25th; a bare time would read as today's.
    w.SetLocal(2026, 12, 24, 23, 30);
    remover.RemoveAdsForHours(1);
    EXPECT_EQ(said.text(), "No ads until 2026-12-25 00:30") << "past midnight the day is named";
}
