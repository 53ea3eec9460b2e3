/*
 * Pins the ad manager's rules: when the next ad is due, which network serves it, which reward list
 * runs, and what happens at the end of a game. Ad time comes from the settable clock, which starts
 * at noon on 2026-12-24 local time and moves only when a test moves it; running frames does not
 * advance it. The manager requests ads as soon as it is added, so network flags and stored
 * preferences that should affect its start must be set before AddManager. Results and rewards
 * arrive only when the test triggers them on the recording network.
 */
#include "tests/ads/AdsWorld.h"

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "game/GameStateManager.h"
#include "services/RateAppPanelManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bulwark;
using bulwark::test::AdsWorld;
using engine::BrenvoShowResult;
using std::chrono::milliseconds;
using std::chrono::minutes;

namespace {

// Three lists that write what ran into one record.
struct Lists {
    // Each run adds a letter: F finished, S skipped, C canceled. An expected "F" thus also rules
    // out a second run and a run of another list.
    std::string ran;
    AdsManager::Events finished = std::make_shared<engine::Signal<AdsManager>>();
    AdsManager::Events skipped = std::make_shared<engine::Signal<AdsManager>>();
    AdsManager::Events canceled = std::make_shared<engine::Signal<AdsManager>>();
    // The handlers capture this, so the object must not be copied or moved once built. A test that
    // ends its life early must make sure the lists no longer run.
    Lists() {
        finished->Add([this] { ran += "F"; });
        skipped->Add([this] { ran += "S"; });
        canceled->Add([this] { ran += "C"; });
    }
};

} // namespace

TEST(AdsManagerTest, FreshInstallWritesTheFirstStartUsesTheLongIntervalAndShowsAtOnce) {
    AdsWorld w;
    AdsManager& ads = w.AddManager();
    ASSERT_TRUE(w.prefs().HasKey(AdsManager::kStartingDayKey));
    auto first = SerialDate::UtcTicksFromText(w.prefs().GetString(AdsManager::kStartingDayKey));
    ASSERT_TRUE(first.has_value());
    // The ticks read back are UTC, 11:00 here; ToLocal adds the clock's one hour offset to give
    // noon.
    EXPECT_EQ(SerialDate::GeneralText(SerialDate::ToLocal(*first, *w.clock)), "2026-12-24 12:00:00");
    EXPECT_EQ(ads.IntervalInUse(), 3.0);
    EXPECT_FALSE(w.prefs().HasKey(AdsManager::kNextAdDateKey));
    // With no date stored, the answer equals the current time, and since a date counts as reached
    // at its exact moment, the first ad is due at once.
    EXPECT_EQ(ads.GetSavedNextAdDate(), SerialDate::FromCivil(2026, 12, 24, 12));

    EXPECT_TRUE(ads.ShowInterstitial());
    ASSERT_FALSE(w.pelmor->interstitials.empty());
    EXPECT_EQ(w.pelmor->interstitials.back()->shows, 1);
    // The date is set from the moment of showing: noon plus the long interval of 3 minutes.
    EXPECT_EQ(w.StoredNextAdDate(), "2026-12-24 12:03:00");
}

TEST(AdsManagerTest, AfterAnAdAtNoonTheNextIsDueAtTwoMinutesPastAndNotBefore) {
    AdsWorld w;
    w.StoreFirstStart(2026, 12, 10);  // 14 days: the normal interval
    AdsManager& ads = w.AddManager();
    EXPECT_EQ(ads.IntervalInUse(), 2.0);
    ASSERT_TRUE(ads.ShowInterstitial());

    engine::LogCapture log;
    // 10'000 ticks are one millisecond. The moment lies just before the due time, and the logged
    // text cuts the fraction off instead of rounding up to 12:02:00.
    w.SetLocalTicks(SerialDate::FromCivil(2026, 12, 24, 12, 2) - 10'000);  // 12:01:59.999
    EXPECT_FALSE(ads.NextAdDateReached());
    EXPECT_TRUE(log.Contains("current time: 2026-12-24 12:01:59, next ad date: 2026-12-24 12:02:00"));
    w.SetLocal(2026, 12, 24, 12, 2);
    // The due moment itself counts as reached, so the comparison must include equality.
    EXPECT_TRUE(ads.NextAdDateReached());
    w.SetLocal(2026, 12, 24, 15);
    EXPECT_TRUE(ads.NextAdDateReached());
}

TEST(AdsManagerTest, TheNextAdDateOnlyMovesLater) {
    AdsWorld w;
    AdsManager& ads = w.AddManager();
    ads.RemoveAdsForHours(1);
    EXPECT_EQ(w.StoredNextAdDate(), "2026-12-24 13:00:00");
    // The stored text must carry the local offset of one hour, not just the right moment.
    EXPECT_EQ(w.prefs().GetString(AdsManager::kNextAdDateKey),
              SerialDate::ToText(SerialDate::FromCivil(2026, 12, 24, 13), std::chrono::hours(1)));
    w.SetLocal(2026, 12, 24, 12, 10);
    // Two minutes from 12:10 is 12:12, earlier than the stored 13:00, so an ordinary ad must not
    // shorten an ad-free hour the player already has.
    ads.SetNextAdDate(2);
    EXPECT_EQ(w.StoredNextAdDate(), "2026-12-24 13:00:00");
    // A negative length could only pull the date back, so it changes nothing.
    ads.RemoveAdsForMinutes(-30);
    EXPECT_EQ(w.StoredNextAdDate(), "2026-12-24 13:00:00");
    // Fractions of a minute count to the millisecond; absurd pushes stay in the calendar.
    w.SetLocal(2026, 12, 24, 14);
    // The stored 13:00 has passed by now, so a new date counts again: 14:00 plus half a minute.
    ads.SetNextAdDate(0.5);
    EXPECT_EQ(w.StoredNextAdDate(), "2026-12-24 14:00:30");
    // Converting a double this large straight to an integer is undefined in C++, so the length has
    // to be limited first. The result stops at the last second of year 9999.
    ads.RemoveAdsForHours(1e300);
    EXPECT_EQ(w.StoredNextAdDate(), "9999-12-31 23:59:59");
}

// The unreadable next date would mean 13:00, an hour ahead. That an ad is due anyway, and that
// 12:02 can be stored afterwards, shows that it does not hold anything back.
TEST(AdsManagerTest, AStoredDateThatCannotBeReadCountsAsNotStored) {
    AdsWorld w;
    w.prefs().SetString(AdsManager::kStartingDayKey, "yesterday");
    w.prefs().SetString(AdsManager::kNextAdDateKey, "12/24/2026 13:00");
    AdsManager& ads = w.AddManager();
    EXPECT_NE(w.prefs().GetString(AdsManager::kStartingDayKey), "yesterday") << "written anew";
    // The rewritten first start is now, so the install counts as new and gets the long interval.
    EXPECT_EQ(ads.IntervalInUse(), 3.0);
    EXPECT_TRUE(ads.NextAdDateReached());
    ads.SetNextAdDate(2);
    EXPECT_EQ(w.StoredNextAdDate(), "2026-12-24 12:02:00");
}

TEST(AdsManagerTest, TheFirstDaysTestComparesDaysOfTheMonth) {
    struct Case {
        int firstMonth, firstDay, nowMonth, nowDay;
        double interval;
    } cases[] = {
        {10, 28, 10, 31, 3.0},  // 3: passes
        {9, 30, 10, 2, 3.0},    // -28: passes
        {10, 1, 10, 5, 2.0},    // 4: fails
        {3, 10, 10, 12, 3.0},   // 2, months apart: passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstDay) + " -> " + std::to_string(c.nowDay));
        AdsWorld w;
        w.StoreFirstStart(2026, c.firstMonth, c.firstDay);
        // Nine in the morning is earlier in the day than the stored noon, so 1 October to 5
        // October is only 3 days and 21 hours. Expecting the normal interval there shows that day
        // numbers are subtracted and the hours play no part.
        w.SetLocal(2026, c.nowMonth, c.nowDay, 9);
        EXPECT_EQ(w.AddManager().IntervalInUse(), c.interval);
    }
}

TEST(AdsManagerTest, InterstitialNetworkChoiceFollowsThePreferenceAndFallsBack) {
    struct Case {
        const char* what;
        bool preferBrenvo, brenvoReady, pelmorLoaded;
        const char* shown;  // "brenvo", "pelmor" or "" (none)
    } cases[] = {
        {"preferred Brenvo ready", true, true, true, "brenvo"},
        {"preferred Brenvo not ready, Pelmor loaded", true, false, true, "pelmor"},
        {"Pelmor first, not loaded, Brenvo ready", false, true, false, "brenvo"},
        {"Pelmor first and loaded", false, true, true, "pelmor"},
        {"nothing ready", true, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsWorld w;
        // Set before the manager exists, because its first load is requested as it starts.
        w.pelmor->loadsSucceed = c.pelmorLoaded;
        if (c.brenvoReady) w.brenvo->ready.insert("video");
        AdsManager& ads = w.AddManager();
        ads.preferBrenvoInterstitials = c.preferBrenvo;
        engine::LogCapture log;
        const bool shown = ads.ShowInterstitial();
        // The answer is taken from the networks' own records, not from the return value, which is
        // checked against it below. Reading back() is fine even when loads fail, since the manager
        // makes an interstitial at its start either way.
        const std::string which = !w.brenvo->shown.empty() ? "brenvo"
                                  : w.pelmor->interstitials.back()->shows > 0 ? "pelmor"
                                                                              : "";
        EXPECT_EQ(which, c.shown);
        EXPECT_EQ(shown, which != "");
        if (which == "brenvo") {
            EXPECT_EQ(w.brenvo->shown, std::vector<std::string>{"video"});
        }
        // This line is logged only when Brenvo is the preferred network; when it serves as the
        // fallback, nothing is logged for it.
        EXPECT_EQ(log.Contains("Brenvo ads shown"), which == "brenvo" && c.preferBrenvo);
        EXPECT_EQ(log.Contains("No ADS available. Try to show later"), which == "");
        // Only a shown ad moves the date. If a failed attempt moved it, the player would get no ad
        // until the interval had passed.
        EXPECT_EQ(w.StoredNextAdDate(), which == "" ? "" : "2026-12-24 12:03:00");
    }
}

TEST(AdsManagerTest, InterstitialRequestedEvenWhileTheDateLiesAheadAndALoadUnderWayIsReplaced) {
    AdsWorld w;
    w.pelmor->finishLoadsAtOnce = false;
    AdsManager& ads = w.AddManager();
    // Neither load finishes by itself here, so the second interstitial is still loading when the
    // next call comes.
    ASSERT_EQ(w.pelmor->interstitials.size(), 2u) << "one made at start, one made to load";
    ads.RemoveAdsForHours(1);
    engine::LogCapture log;
    EXPECT_FALSE(ads.ShowInterstitial());
    EXPECT_TRUE(log.Contains("No ADS available. Try to show later"));
    // The date is at 13:00, so nothing may show, yet the call still prepares for later: the
    // unfinished interstitial is replaced by a third one with its own load.
    ASSERT_EQ(w.pelmor->interstitials.size(), 3u);
    const auto& latest = *w.pelmor->interstitials.back();
    EXPECT_EQ(latest.loads, 1);
    EXPECT_TRUE(latest.lastRequest.tagForChildDirectedTreatment);
    EXPECT_EQ(latest.lastRequest.keywords, (std::vector<std::string>{"Game", "Games"}));
    ASSERT_EQ(latest.lastRequest.testDevices.size(), 1u);
    const std::string& id = latest.lastRequest.testDevices[0];
    // Only the form is checked: 32 characters, none of them outside the upper-case hexadecimal
    // digits.
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    w.pelmor->FinishLoads();
    // The date still lies ahead, so this call shows nothing either; it only proves that a finished
    // load is not thrown away.
    ads.ShowInterstitial();
    EXPECT_EQ(w.pelmor->interstitials.size(), 3u) << "a loaded one is kept";
}

TEST(AdsManagerTest, BrenvoRewardedResultRunsOnlyItsListAndTheDateMovesAtOnce) {
    for (auto [result, expected] : {std::pair{BrenvoShowResult::Skipped, "S"}, std::pair{BrenvoShowResult::Failed, "C"},
                                    std::pair{BrenvoShowResult::Finished, "F"}}) {
        AdsWorld w;
        w.brenvo->ready.insert("rewardedVideo");
        AdsManager& ads = w.AddManager();
        Lists lists;
        ads.ShowRewardedBrenvoAds(lists.finished, lists.skipped, lists.canceled);
        EXPECT_EQ(w.brenvo->shown, std::vector<std::string>{"rewardedVideo"});
        // The date moves when the video opens, so it is already set if the result comes late or is
        // a failure.
        EXPECT_EQ(w.StoredNextAdDate(), "2026-12-24 12:03:00") << "before any result";
        w.brenvo->Finish(result);
        EXPECT_EQ(lists.ran, expected);
    }
}

TEST(AdsManagerTest, AListWhoseOwnerIsGoneIsSkipped) {
    AdsWorld w;
    w.brenvo->ready.insert("rewardedVideo");
    AdsManager& ads = w.AddManager();
    auto lists = std::make_unique<Lists>();
    // Declared outside the lists so that it survives them. The handler added below writes here,
    // which lets the test look for a run after the lists' own record is gone.
    std::string ran;
    lists->finished->Add([&ran] { ran += "F"; });
    ads.ShowRewardedBrenvoAds(lists->finished, lists->skipped, lists->canceled);
    // The manager must not keep the lists alive. If it did, the built-in handler would write to
    // the destroyed Lists object when the result arrives.
    lists.reset();
    w.brenvo->Finish(BrenvoShowResult::Finished);
    EXPECT_EQ(ran, "");
}

TEST(AdsManagerTest, TwoPelmorRewardedVideosInOneLaunchRunTheFinishedListOnceEach) {
    AdsWorld w;
    AdsManager& ads = w.AddManager();
    ASSERT_TRUE(ads.CanShowRewardedPelmorAds()) << "requested at start";
    EXPECT_EQ(w.pelmor->rewarded.lastRequest.keywords.size(), 12u);
    EXPECT_EQ(w.pelmor->rewarded.lastRequest.keywords.back(), "Taxi");
    Lists first, second;
    ads.ShowRewardedPelmorVideo(first.finished, first.skipped, first.canceled);
    w.pelmor->rewarded.Reward();
    EXPECT_EQ(first.ran, "F");
    EXPECT_FALSE(ads.CanShowRewardedPelmorAds()) << "shown: not requested again by itself";
    // Nothing is loaded at this point, so the call loads first and, as loads finish at once here,
    // shows straight away. Together with the load at start that makes two loads and two shows.
    ads.ShowRewardedPelmorVideo(second.finished, second.skipped, second.canceled);
    EXPECT_EQ(w.pelmor->rewarded.loads, 2);
    EXPECT_EQ(w.pelmor->rewarded.shows, 2);
    w.pelmor->rewarded.Reward();
    EXPECT_EQ(first.ran, "F");
    EXPECT_EQ(second.ran, "F");
}

TEST(AdsManagerTest, PelmorRewardedVideoThatStillIsNotLoadedKeepsTheEarlierLists) {
    AdsWorld w;
    AdsManager& ads = w.AddManager();
    Lists first, second;
    ads.ShowRewardedPelmorVideo(first.finished, first.skipped, first.canceled);
    // From here a load stays unfinished, so the second call cannot show anything. The first video
    // still owes its reward, and taking over the new lists would pay it to the wrong caller.
    w.pelmor->finishLoadsAtOnce = false;
    ads.ShowRewardedPelmorVideo(second.finished, second.skipped, second.canceled);
    EXPECT_EQ(w.pelmor->rewarded.shows, 1);
    w.pelmor->rewarded.Reward();
    EXPECT_EQ(first.ran, "F");
    EXPECT_EQ(second.ran, "");
}

TEST(AdsManagerTest, RewardedChoicePrefersBrenvoThenPelmorThenBrenvo) {
    for (bool preferBrenvo : {true, false}) {
        AdsWorld w;
        w.brenvo->ready.insert("rewardedVideo");
        AdsManager& ads = w.AddManager();
        // The flag named for interstitials decides the order for rewarded videos as well. Both
        // networks have one ready, so the preference alone makes the difference.
        ads.preferBrenvoInterstitials = preferBrenvo;
        Lists lists;
        ads.ShowRewardBasedVideoBrenvoOrPelmor(lists.finished, lists.skipped, lists.canceled);
        EXPECT_EQ(w.brenvo->shown.size(), preferBrenvo ? 1u : 0u);
        EXPECT_EQ(w.pelmor->rewarded.shows, preferBrenvo ? 0 : 1);
    }
}

TEST(AdsManagerTest, BannerShownReplacedAndHidden) {
    AdsWorld w;
    AdsManager& ads = w.AddManager();
    engine::LogCapture log;
    EXPECT_TRUE(ads.HidePelmorBanner()) << "the start's unshown view";
    // The first call already gave up the view made at start. Hiding with nothing held still logs
    // and returns true.
    EXPECT_TRUE(ads.HidePelmorBanner());
    EXPECT_EQ(log.Count("hide Banner"), 2);

    EXPECT_TRUE(ads.ShowPelmorBanner(engine::PelmorAdPosition::Bottom));
    EXPECT_TRUE(log.Contains("attempt to show Banner"));
    EXPECT_TRUE(log.Contains("showBanner..."));
    EXPECT_TRUE(ads.ShowPelmorBanner(engine::PelmorAdPosition::TopLeft));
    // One view from the start, one at the bottom and one at the top left; the indexes below rely
    // on that order.
    ASSERT_EQ(w.pelmor->banners.size(), 3u);
    const auto& replaced = *w.pelmor->banners[1];
    const auto& held = *w.pelmor->banners[2];
    EXPECT_TRUE(replaced.destroyed) << "a replaced banner is released";
    EXPECT_TRUE(held.visible);
    EXPECT_EQ(held.position, engine::PelmorAdPosition::TopLeft);
    EXPECT_EQ(held.lastRequest.keywords.size(), 12u);

    EXPECT_TRUE(ads.HidePelmorBanner());
    EXPECT_TRUE(held.destroyed);
    EXPECT_TRUE(ads.HidePelmorBanner()) << "none held";
}

TEST(AdsManagerTest, WithoutNetworksNothingShowsAndNothingBreaks) {
    AdsWorld w(false);
    AdsManager& ads = w.AddManager();
    Lists lists;
    EXPECT_FALSE(ads.ShowInterstitial());
    ads.ShowRewardBasedVideoBrenvoOrPelmor(lists.finished, lists.skipped, lists.canceled);
    ads.ShowRewardedPelmorVideo(lists.finished, lists.skipped, lists.canceled);
    // The result is true even with no network behind it, so callers cannot take it as proof that a
    // banner is visible.
    EXPECT_TRUE(ads.ShowPelmorBanner(engine::PelmorAdPosition::Bottom));
    EXPECT_EQ(lists.ran, "");
    EXPECT_EQ(w.StoredNextAdDate(), "");
}

TEST(AdsManagerTest, ALaterCopyDestroysItselfAndTheFirstKeepsTheSlot) {
    AdsWorld w;
    AdsManager& first = w.AddManager();
    w.AddManager();
    // The copy is counted only after a frame, which gives its removal time to take effect.
    w.t.Frames(1);
    EXPECT_EQ(w.t.world.Instance<AdsManager>(), &first);
    EXPECT_EQ(w.t.world.CountObjectsOfType<AdsManager>(), 1);
}

TEST(AdsManagerTest, TheEndOfAGameAsksForAnInterstitialInEveryNewGameScene) {
    AdsWorld w;
    AdsManager& ads = w.AddManager();
    // Puts the date at 12:01. The first game ends at 12:00 and shows nothing; the clock then moves
    // one minute, and the second ends exactly when the ad is due.
    ads.RemoveAdsForMinutes(1);
    for (int game = 0; game < 2; ++game) {
        SCOPED_TRACE(game);
        auto& state = w.t.world.CreateObject("GameStateManager");
        auto& gsm = state.AddComponent<GameStateManager>();
        w.t.Frames(1);
        engine::LogCapture log;
        const std::size_t made = w.pelmor->interstitials.size();
        gsm.EndGame();
        // One attempt per game: the manager has to notice each new GameStateManager, and must not
        // answer twice after the first one is destroyed.
        EXPECT_EQ(log.Count("attempt to show Interstitial"), 1);
        EXPECT_EQ(w.pelmor->interstitials.back()->shows, game == 0 ? 0 : 1) << "the first game ends before the date";
        // The interstitial loaded at start serves both rounds, so no new one is made.
        EXPECT_EQ(w.pelmor->interstitials.size(), made);
        w.t.world.Destroy(state);
        w.t.Frames(1);
        w.Advance(minutes(1));
    }
}

TEST(AdsManagerTest, TheRatePromptTakesTheEndOfAGameWhenAGoodTimeIsPendingOrItWasAnswered) {
    struct Case {
        const char* key;  // set to 1, or none
        bool interstitial;
    } cases[] = {{nullptr, true},
                 {RateAppPanelManager::kGoodTimeKey, false},
                 {RateAppPanelManager::kWasRatedKey, false},
                 {RateAppPanelManager::kNeverKey, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "none");
        AdsWorld w;
        if (c.key) w.prefs().SetInt(c.key, 1);
        // Added in every case, also the one without a key, so its mere presence is shown not to
        // hold the ad back. No next date is stored, so a missing ad can only come from the rate
        // prompt.
        w.t.world.CreateObject("Rate").AddComponent<RateAppPanelManager>();
        w.AddManager();
        auto& gsm = w.t.world.CreateObject("GameStateManager").AddComponent<GameStateManager>();
        w.t.Frames(1);
        gsm.EndGame();
        EXPECT_EQ(w.pelmor->interstitials.back()->shows, c.interstitial ? 1 : 0);
    }
}
