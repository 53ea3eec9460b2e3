// The list view: batches, retries, the allow gate, the running app, the feed fallback.
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "promotion/CrossPromotionItem.h"
#include "promotion/CrossPromotionListCreator.h"
#include "tests/promotion/PromotionFixture.h"

#include <gtest/gtest.h>

using namespace bulwark;
using test::FeedApp;
using test::PromotionWorld;

namespace {

// A list view with its content parent, a loading indicator that starts active and a connection
// notice that starts inactive. All fields are set before the first frame, and no picture is
// requested until a test calls AllowDownload.
struct ListView : PromotionWorld {
    CrossPromotionListCreator* list = nullptr;
    engine::GameObject* content = nullptr;
    engine::GameObject* loading = nullptr;
    engine::GameObject* noConnection = nullptr;

    // An empty rawFile means there is no shipped copy to fall back on; only the tests of the
    // fallback pass one.
    explicit ListView(std::string rawFile = {}) {
        engine::GameObject& root = world.CreateObject("List");
        content = &world.CreateObject("Content", &root);
        loading = &world.CreateObject("Loading", &root);
        noConnection = &world.CreateObject("NoConnection", &root);
        noConnection->SetActive(false);
        list = &root.AddComponent<CrossPromotionListCreator>();
        list->xmlDownloadURL = test::kFeedURL;
        list->xmlRawFile = std::move(rawFile);
        list->contentParent = content;
        list->loadingSymbolObject = loading;
        list->noConnectionObject = noConnection;
        // The prefab is a name and a function that equips a new object. The list makes one such
        // object per finished entry under the content parent, which is why Items can count
        // children.
        list->crossPromotionItemPrefab = {"Item", [](engine::GameObject& o) { o.AddComponent<CrossPromotionItem>(); }};
    }
    std::size_t Items() const { return content->children().size(); }
};

} // namespace

TEST(CrossPromotionListCreator, DownloadsInBatchesOfSixThenHidesTheLoadingIndicator) {
    ListView v;
    const auto apps = test::Apps(10);
    // Only the feed is answered, so picture requests stay open and the batches can be counted
    // before any entry is finished.
    v.http->AnswerText(test::kFeedURL, test::Feed(apps));  // pictures held back for now
    v.Frames(5);
    v.list->AllowDownload();
    v.Frames(1);
    EXPECT_EQ(v.list->XMLItemsWithStartedDownload().size(), 6u) << "the first check starts six";
    v.RunFor(0.5f);
    EXPECT_EQ(v.list->XMLItemsWithStartedDownload().size(), 6u) << "no second check within the second";
    // With the 0.5 seconds before it this makes 1.1, just past the next check, which starts the
    // remaining 10 - 6 = 4.
    v.RunFor(0.6f);
    EXPECT_EQ(v.list->XMLItemsWithStartedDownload().size(), 10u) << "a second later: the other four";

    for (const FeedApp& a : apps) v.ServePictures(a);
    v.RunFor(0.5f);
    EXPECT_EQ(v.list->gameContentItems.size(), 10u);
    EXPECT_EQ(v.Items(), 10u);
    // All items exist, but the indicator goes only when a later check finds nothing left to wait
    // for. The 1.1 seconds that follow are long enough to include one.
    EXPECT_TRUE(v.loading->activeSelf());
    v.RunFor(1.1f);
    EXPECT_TRUE(v.list->allContentHasBeenDownloaded());
    EXPECT_FALSE(v.loading->activeSelf());
    EXPECT_EQ(v.Events("CrossPromotionShown"), 10) << "one per item made";
    const std::size_t requests = v.http->requests.size();
    v.RunFor(3);
    EXPECT_EQ(v.http->requests.size(), requests) << "nothing more once all are in";
}

TEST(CrossPromotionListCreator, NothingIsDownloadedUntilAllowed) {
    ListView v;
    v.ServeFeed(test::Apps(3));
    // Five seconds span several of the one-second checks, so a gate that failed on a later check
    // would show up too.
    v.RunFor(5);
    EXPECT_TRUE(v.list->xmlLoadedText.has_value()) << "the feed itself is loaded";
    EXPECT_EQ(v.ImageRequests(), 0);
    EXPECT_EQ(v.Items(), 0u);
}

// The feed that lists this game would keep the indicator for ever (and the feed read
// every second): this game's entry is not waited for.
TEST(CrossPromotionListCreator, TheRunningAppsEntryIsNeverDownloadedNorWaitedFor) {
    ListView v;
    std::vector<FeedApp> apps = test::Apps(2);
    apps.push_back({std::string(engine::PlatformInfo::PackageIdentifier())});
    v.ServeFeed(apps);
    v.Frames(5);
    v.list->AllowDownload();
    v.RunFor(2.5f);
    EXPECT_EQ(v.Items(), 2u);
    EXPECT_EQ(v.Requests("https://cdn/" + apps[2].id + "/icon.png"), 0);
    EXPECT_TRUE(v.list->allContentHasBeenDownloaded());
    EXPECT_FALSE(v.loading->activeSelf());
}

// A broken entry was fetched again every second for ever and claimed "No connection"
// while the connection worked.
TEST(CrossPromotionListCreator, ABrokenEntryIsTriedAFewTimesThenLeftOutAndIsNoConnectionFault) {
    ListView v;
    // The broken app has two portraits and one landscape, so one portrait can fail while p0, l0
    // and the icon still arrive.
    std::vector<FeedApp> apps = {{"com.other.good"}, {"com.other.broken", "S", 2, 1}};
    v.ServeFeed(apps);
    // Set after ServeFeed, so that the error takes the place of the picture served for this
    // address.
    v.http->AnswerError("https://cdn/com.other.broken/p1.png", "https://cdn/com.other.broken/p1.png: HTTP status 404",
                        404);
    engine::LogCapture log;
    v.Frames(5);
    v.list->AllowDownload();
    v.RunFor(0.5f);
    EXPECT_EQ(v.Items(), 1u) << "only the good one";
    EXPECT_EQ(v.list->gameContentItems[0].appIdentifierForPlayStore, "com.other.good");
    EXPECT_FALSE(v.noConnection->activeSelf()) << "the feed came: the connection works";
    EXPECT_EQ(v.Requests("https://cdn/com.other.broken/l0.png"), 1) << "an error never stops the entry's other requests";
    EXPECT_TRUE(v.loading->activeSelf());
    // Long enough for all the retries to run out, so the counts below are final and not a snapshot
    // between two tries.
    v.RunFor(30);
    EXPECT_EQ(v.Requests("https://cdn/com.other.broken/p1.png"), 3) << "a few tries, then no more";
    EXPECT_EQ(v.Requests("https://cdn/com.other.broken/icon.png"), 1) << "only what failed is fetched again";
    EXPECT_EQ(v.Items(), 1u);
    EXPECT_FALSE(v.loading->activeSelf()) << "the one left out is not waited for";
    std::size_t lines = 0;
    // Adding the bool counts the matching lines: three failed tries must give one line between
    // them.
    for (const auto& l : log.Lines()) lines += l.text.find("HTTP status 404") != std::string::npos;
    EXPECT_EQ(lines, 1u);
    EXPECT_FALSE(v.noConnection->activeSelf());
}

// While a slow server sent the feed, the list logged an XML error every second.
TEST(CrossPromotionListCreator, AFeedStillOnItsWayIsNotRead) {
    ListView v;
    v.Frames(2);
    v.list->AllowDownload();
    engine::LogCapture log;
    v.RunFor(3.5f);
    // The message is built only when the check fails, and then there is a first line; front() is
    // never called on an empty log.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    EXPECT_EQ(v.ImageRequests(), 0);
    v.ServeFeed(test::Apps(2));
    // The feed that came late must be picked up by the next check without another call to
    // AllowDownload.
    v.RunFor(1.5f);
    EXPECT_EQ(v.Items(), 2u);
}

TEST(CrossPromotionListCreator, AFailedOrForeignFeedFallsBackOnTheShippedCopy) {
    struct Case {
        const char* what;
        bool fail;
        const char* body;
    } cases[] = {
        {"no network", true, ""},
        {"a sign-in page answering 200", false, "<html><body>Log in<br></body></html>"},
        {"well-formed but no feed", false, "<html><body>Log in</body></html>"},
    };
    // Each case gets its own world, so neither a cached feed nor an earlier request can carry over
    // to the next.
    for (const Case& c : cases) {
        ListView v("promotion/feed.xml");
        if (c.fail) v.http->AnswerError(test::kFeedURL, "https://promo.example/feed.xml: Could not resolve host");
        else v.http->AnswerText(test::kFeedURL, c.body);
        engine::LogCapture log;
        v.Frames(5);
        ASSERT_TRUE(v.list->xmlLoadedText.has_value()) << c.what;
        EXPECT_NE(v.list->xmlLoadedText->find("<zorvane>"), std::string::npos) << c.what;
        // The notice also appears for the two pages that were delivered: an answer that is not a
        // usable feed counts as no connection.
        EXPECT_TRUE(v.noConnection->activeSelf()) << c.what;
        // An empty log compares as "" and fails the check instead of indexing past the end. Thirty
        // characters are enough to recognise the address.
        EXPECT_EQ(log.Lines().empty() ? "" : log.Lines()[0].text.substr(0, 30), std::string(test::kFeedURL).substr(0, 30))
            << c.what << ": the error names the address";
        v.list->AllowDownload();
        v.Frames(1);
        // ASSERT also protects the next line: once a download has started, requests is not empty
        // and its last element is a picture request.
        ASSERT_FALSE(v.list->XMLItemsWithStartedDownload().empty()) << c.what;
        const auto& started = v.http->requests.back();
        EXPECT_EQ(started.base, "promotion/feed.xml") << c.what << ": pictures come from beside the shipped copy";
    }
}

TEST(CrossPromotionListCreator, WithoutAShippedCopyAFailedFeedLeavesNothingToRead) {
    ListView v;
    v.http->AnswerError(test::kFeedURL, "no network");
    v.Frames(5);
    v.list->AllowDownload();
    // Starts after the failed request was logged, so what it catches comes from the list trying to
    // read a feed that is not there. A feed still on its way logs nothing; one that has failed
    // does.
    engine::LogCapture log;
    v.RunFor(1.5f);
    EXPECT_FALSE(v.list->xmlLoadedText.has_value());
    EXPECT_EQ(v.ImageRequests(), 0);
    EXPECT_TRUE(log.Contains("XML error"));
}

TEST(CrossPromotionListCreator, DuplicatesAndEmptyIdentifiersMakeNoItems) {
    ListView v;
    // Entries are told apart by both identifiers: the second repeats the first and is dropped, the
    // third differs in its second identifier and stays, and the fourth has no Play Store
    // identifier. That leaves two.
    v.ServeFeed({{"com.a", "1"}, {"com.a", "1"}, {"com.a", "2"}, {"", "3"}});
    v.Frames(5);
    v.list->AllowDownload();
    v.RunFor(2.5f);
    EXPECT_EQ(v.Items(), 2u);
    EXPECT_TRUE(v.list->allContentHasBeenDownloaded());
}
