// The single view: rotation, the download bound, the running app, no app twice.
#include "engine/GameObject.h"
#include "promotion/CrossPromotionItem.h"
#include "promotion/CrossPromotionSingleCreator.h"
#include "scenes/AnimationManager.h"
#include "scenes/MenuPanelFlyIn.h"
#include "tests/promotion/PromotionFixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace bulwark;
using test::FeedApp;
using test::PromotionWorld;

namespace {

// A single view wired to a panel that flies in, with one display item that is reused for each app.
// Unlike the list it has no gate: loading begins as soon as frames run, so a test must serve its
// feed first.
struct SingleView : PromotionWorld {
    engine::GameObject* root = nullptr;
    CrossPromotionSingleCreator* single = nullptr;
    CrossPromotionItem* item = nullptr;
    int moveIns = 0;

    explicit SingleView(int maxLoadAtATime = 1) {
        root = &world.CreateObject("Single");
        engine::GameObject& panel = world.CreateObject("Panel", root);
        auto& fly = panel.AddComponent<MenuPanelFlyIn>();
        // Counts how often the panel opens. The callback keeps this fixture's address, so the
        // fixture must stay where it is while the world runs.
        fly.methodsOnMoveIn.Add([this] { ++moveIns; });
        auto& anim = panel.AddComponent<AnimationManager>();
        item = &panel.AddComponent<CrossPromotionItem>();
        single = &root->AddComponent<CrossPromotionSingleCreator>();
        single->xmlDownloadURL = test::kFeedURL;
        single->xmlRawFile = "promotion/feed.xml";
        single->menuFlyIn = &fly;
        single->promotionPanelAnimationManager = &anim;
        single->crossPromotionDisplayItem = item;
        single->maxLoadAtATime = maxLoadAtATime;
    }
};

} // namespace

TEST(CrossPromotionSingleCreator, OneOtherAppIsShownAndBroughtBackEverySixteenSeconds) {
    SingleView v;
    v.ServeFeed({{"com.other.only"}});
    v.RunFor(3);
    ASSERT_EQ(v.single->gameContentItems.size(), 1u);
    EXPECT_EQ(v.moveIns, 1) << "flown in a second after the last load step";
    EXPECT_EQ(v.item->gameName, "Game com.other.only");
    EXPECT_EQ(v.Events("CrossPromotionShown"), 1);
    // One full rotation period. With a single app the rotation comes back to the same one, which
    // is reported as shown again but not fetched again.
    v.RunFor(16);
    EXPECT_EQ(v.moveIns, 2);
    EXPECT_EQ(v.Events("CrossPromotionShown"), 2);
    EXPECT_EQ(v.item->gameName, "Game com.other.only");
    // An icon, one portrait and one landscape picture.
    EXPECT_EQ(v.ImageRequests(), 3) << "the app is downloaded once";
}

TEST(CrossPromotionSingleCreator, StopsDownloadingAtMaxAppCountAndRotatesInOrderOfCompletion) {
    SingleView v;
    v.ServeFeed(test::Apps(5));
    v.RunFor(3);
    ASSERT_EQ(v.single->gameContentItems.size(), 3u);
    // The feed offers five apps, but with maxAppCount left at its default only three are taken,
    // and the later rotations request nothing more.
    EXPECT_EQ(v.ImageRequests(), 9) << "three apps of three pictures";
    // Four names are collected: one now and one after each of three periods. The last equals the
    // first and the set holds three, so the first three are all different.
    std::vector<std::string> shown{v.item->gameName};
    for (int i = 0; i < 3; ++i) {
        v.RunFor(16);
        shown.push_back(v.item->gameName);
    }
    EXPECT_EQ(shown[3], shown[0]) << "the rotation wraps after three";
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 3u);
    EXPECT_EQ(v.ImageRequests(), 9);
}

// A finished app stayed in the download list until after the load step it started,
// which could fetch and show it again.
TEST(CrossPromotionSingleCreator, NoAppIsDownloadedOrShownTwice) {
    SingleView v;  // scripted shuffles keep the order: the old fault would take the same app again
    v.ServeFeed(test::Apps(2));
    // Time for the first showing and two further rotations, so both apps have had their turn and a
    // repeated download would have been seen.
    v.RunFor(40);
    ASSERT_EQ(v.single->gameContentItems.size(), 2u);
    EXPECT_NE(v.single->gameContentItems[0].appIdentifierForPlayStore,
              v.single->gameContentItems[1].appIdentifierForPlayStore);
    EXPECT_EQ(v.Requests("https://cdn/com.other.app0/icon.png"), 1);
}

TEST(CrossPromotionSingleCreator, AFeedOfOnlyThisGameDeactivatesTheView) {
    SingleView v;
    // This game's own entry and one without an identifier are both left out, so nothing remains to
    // show and the view switches its own object off.
    v.ServeFeed({{std::string(engine::PlatformInfo::PackageIdentifier())}, {""}});
    v.RunFor(1);
    EXPECT_FALSE(v.root->activeSelf());
    EXPECT_EQ(v.ImageRequests(), 0);
}

TEST(CrossPromotionSingleCreator, MaxLoadAtATimeOfZeroStartsNothingAndNeverOpens) {
    SingleView v(0);
    v.ServeFeed(test::Apps(2));
    v.RunFor(40);
    EXPECT_EQ(v.ImageRequests(), 0);
    EXPECT_EQ(v.moveIns, 0);
    // A limit of zero is not treated as an empty feed: the view stays active and simply never
    // opens.
    EXPECT_TRUE(v.root->activeSelf());
}

// The view reads the feed again once both of its lists are empty; apps that failed a
// few times stay left out, so the cycle fetches nothing more.
TEST(CrossPromotionSingleCreator, FailingAppsAreTriedAFewTimesThenLeftForGood) {
    SingleView v;
    const auto apps = test::Apps(2);
    v.http->AnswerText(test::kFeedURL, test::Feed(apps));
    // Only the feed has an answer; every picture request gets this error, so no app can ever
    // finish.
    v.http->unansweredError = "no network";
    v.RunFor(1);
    // One second is too short for the first app to use up its tries, so neither app has been
    // dropped yet.
    EXPECT_EQ(v.single->allXMLItems.size(), 2u) << "the first app is still being tried";
    v.RunFor(40);
    EXPECT_EQ(v.moveIns, 0) << "never opened without an app";
    EXPECT_EQ(v.Requests("https://cdn/com.other.app0/icon.png"), 3);
    EXPECT_EQ(v.Requests("https://cdn/com.other.app1/icon.png"), 3);
    const int before = v.ImageRequests();
    // Four periods of 16 seconds. Reading the feed again must not give the apps that failed a new
    // set of tries.
    v.RunFor(64);
    EXPECT_EQ(v.ImageRequests(), before) << "the feed is read again, the apps left out stay out";
    EXPECT_EQ(v.moveIns, 0);
}

TEST(CrossPromotionViews, BothViewsFileEntriesByBothIdentifiers) {
    const std::string own(engine::PlatformInfo::PackageIdentifier());
    // Kept: a.1, a.2 (another second identifier) and this game's id with a trailing blank.
    const std::vector<FeedApp> apps = {{"com.a", "1"}, {"com.a", "1"}, {"com.a", "2"}, {"", "3"}, {own + " ", "4"}};
    SingleView v;
    // Raised above the number of entries in the feed, so that a duplicate wrongly kept would show
    // in the counts and not be hidden by the limit.
    v.single->maxAppCount = 10;
    v.ServeFeed(apps);
    v.RunFor(3);
    ASSERT_EQ(v.single->allXMLItems.size(), 3u);
    EXPECT_EQ(v.single->gameContentItems.size(), 3u);
    std::set<std::string> keys;
    // Joins both identifiers into one key. The entry with the trailing blank stays because
    // identifiers are compared exactly, so it is not taken for this game.
    for (const auto& e : v.single->allXMLItems) keys.insert(e.appIdentifierForPlayStore + "/" + e.appStoreID);
    EXPECT_EQ(keys, (std::set<std::string>{"com.a/1", "com.a/2", own + " /4"}));
}
