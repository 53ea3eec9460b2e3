// The World's promotion cache: one request per address, pictures fetched at the size
// they are shown, failing entries tried a few times, a pixel budget, the feed read once.
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/ui/UISystem.h"
#include "promotion/PromotionCache.h"
#include "tests/promotion/PromotionFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace bulwark;
using test::FeedApp;

namespace {

// Drives the World's cache directly, without a view. The world is part of the base class and so
// exists before the cache reference is bound to it.
struct CacheWorld : test::PromotionWorld {
    PromotionCache& cache = PromotionCache::In(world);

    // Asks for the feed and steps up to ten frames until it is done. A feed that never finishes
    // fails the check but is still returned, so the loop cannot hang.
    std::shared_ptr<const PromotionCache::Feed> LoadFeed() {
        auto feed = cache.FeedFrom(test::kFeedURL, "");
        for (int i = 0; i < 10 && !feed->done; ++i) Frames(1);
        EXPECT_TRUE(feed->done);
        return feed;
    }
    // Asks for an entry's pictures and lets time pass, but does not insist that they are finished:
    // callers check done and failed themselves, since some of them want an entry that is still
    // waiting.
    std::shared_ptr<const PromotionCache::Pictures> Fetch(const CrossPromotionXMLItem& e, float seconds = 0.5f) {
        auto pictures = cache.PicturesOf(e, test::kFeedURL);
        RunFor(seconds);
        return pictures;
    }
};

std::size_t CountLines(const engine::LogCapture& log, const std::string& part) {
    std::size_t n = 0;
    for (const auto& line : log.Lines()) n += line.text.find(part) != std::string::npos;
    return n;
}

} // namespace

TEST(PromotionCache, EveryAddressIsRequestedOnceWhoeverAsks) {
    CacheWorld w;
    w.ServeFeed(test::Apps(3));
    auto first = w.LoadFeed();
    EXPECT_EQ(w.cache.FeedFrom(test::kFeedURL, ""), first) << "a second reader gets the same feed";
    ASSERT_EQ(first->reading->entries.size(), 3u);
    // Keeps each result alive for the whole test, so the pictures stay in use and the later askers
    // can share them.
    std::vector<std::shared_ptr<const PromotionCache::Pictures>> held;
    for (int asker = 0; asker < 3; ++asker)
        for (const auto& e : first->reading->entries) held.push_back(w.Fetch(e));
    for (const auto& p : held) EXPECT_TRUE(p->done && !p->failed);
    EXPECT_EQ(w.Requests(test::kFeedURL), 1);
    EXPECT_EQ(w.ImageRequests(), 9) << "three apps of three pictures, once each";
    // Each asker adds three results, so index 3 is the second asker's result for the entry at
    // index 0.
    EXPECT_EQ(held[0]->icon, held[3]->icon) << "the same picture, shared";
}

// A broken game was fetched again every second for ever, all of its pictures each time.
TEST(PromotionCache, AFailingEntryIsTriedAFewTimesThenLeftOutWithOneLine) {
    CacheWorld w;
    const FeedApp broken{"com.other.broken", "S", 2, 1};
    w.ServeFeed({broken});
    w.http->AnswerError("https://cdn/com.other.broken/p1.png", "https://cdn/com.other.broken/p1.png: HTTP status 404",
                        404);
    auto feed = w.LoadFeed();
    engine::LogCapture log;
    // One second covers the first failure but not all the tries, so the entry is neither finished
    // nor given up.
    auto pictures = w.Fetch(feed->reading->entries[0], 1);
    EXPECT_FALSE(pictures->done) << "waiting for its next try";
    w.RunFor(30);
    ASSERT_TRUE(pictures->done);
    EXPECT_TRUE(pictures->failed);
    EXPECT_EQ(w.Requests("https://cdn/com.other.broken/p1.png"), PromotionCache::kTries);
    EXPECT_EQ(w.Requests("https://cdn/com.other.broken/icon.png"), 1) << "what arrived is not fetched again";
    EXPECT_EQ(CountLines(log, "HTTP status 404"), 1u) << "one line when it is left out";
    EXPECT_EQ(CountLines(log, "left out after 3 tries"), 1u);
    // The entry is remembered as left out, so a new request for it ends at once and the number of
    // fetches does not grow.
    const auto again = w.Fetch(feed->reading->entries[0]);
    EXPECT_TRUE(again->done && again->failed) << "asked again: left out at once";
    EXPECT_EQ(w.Requests("https://cdn/com.other.broken/p1.png"), PromotionCache::kTries);
}

TEST(PromotionCache, PicturesAreAskedForAtTheLargestSizeTheScreenShowsThem) {
    // A screen size and the boxes expected for it. The landscape screen scales by height: 1080 /
    // 1920 = 0.5625, so the 720x1280 portrait box becomes 405x720. The other boxes follow the same
    // factor to within a pixel.
    struct Case {
        engine::IVec2 screen;
        engine::IVec2 icon, portrait, landscape;
    } cases[] = {
        {{540, 960}, {82, 82}, {360, 640}, {210, 118}},
        {{1080, 1920}, {164, 164}, {720, 1280}, {420, 236}},
        {{1920, 1080}, {92, 92}, {405, 720}, {236, 133}},  // landscape: the canvas fits the height
    };
    for (const Case& c : cases) {
        CacheWorld w;
        // The screen size has to be known before the pictures are asked for, because the box
        // travels with each request.
        w.world.AddSystem<engine::UISystem>().SetScreenSize(c.screen);
        w.ServeFeed({{"com.a"}});
        w.Fetch(w.LoadFeed()->reading->entries[0]);
        ASSERT_EQ(w.ImageRequests(), 3);
        std::vector<engine::IVec2> fits;
        for (const auto& g : w.http->requests)
            if (g.body == engine::HttpBody::Image) fits.push_back(g.fit);
        // The comparison includes the order of the requests: icon, portrait, landscape.
        EXPECT_EQ(fits, (std::vector<engine::IVec2>{c.icon, c.portrait, c.landscape})) << c.screen.x << "x" << c.screen.y;
    }
}

TEST(PromotionCache, PastThePixelBudgetEntriesAreLeftOutUntilPicturesAreLetGo) {
    CacheWorld w;
    // A tenth of the reference canvas: an entry's three pictures are 17x17, 72x128 and 42x24.
    w.world.AddSystem<engine::UISystem>().SetScreenSize({108, 192});
    // 289 + 9216 + 1008 = 10513 pixels for each entry.
    const std::size_t entryPixels = 17 * 17 + 72 * 128 + 42 * 24;
    // Two and a half entries, 26282 pixels: two entries need 21026 and fit, while a third would
    // bring the sum to 31539.
    w.cache.pixelBudget = entryPixels * 5 / 2;
    const auto apps = test::Apps(4);
    w.http->AnswerText(test::kFeedURL, test::Feed(apps));
    for (const FeedApp& a : apps) {
        // The images served have exactly the size asked for, so the pixels counted on request and
        // those counted on arrival agree.
        w.http->AnswerImage("https://cdn/" + a.id + "/icon.png", std::make_shared<engine::Image>(17, 17));
        w.http->AnswerImage("https://cdn/" + a.id + "/p0.png", std::make_shared<engine::Image>(72, 128));
        w.http->AnswerImage("https://cdn/" + a.id + "/l0.png", std::make_shared<engine::Image>(42, 24));
    }
    auto feed = w.LoadFeed();
    const auto& entries = feed->reading->entries;
    engine::LogCapture log;
    // Asked for together: the pictures on their way count at their largest.
    auto a = w.cache.PicturesOf(entries[0], feed->base);
    auto b = w.cache.PicturesOf(entries[1], feed->base);
    auto c = w.cache.PicturesOf(entries[2], feed->base);
    auto d = w.cache.PicturesOf(entries[3], feed->base);
    w.RunFor(0.5f);
    EXPECT_TRUE(a->done && !a->failed);
    EXPECT_TRUE(b->done && !b->failed);
    EXPECT_TRUE(c->done && c->failed && c->overBudget);
    EXPECT_TRUE(d->done && d->failed && d->overBudget);
    EXPECT_EQ(w.ImageRequests(), 6) << "nothing of those left out was fetched";
    EXPECT_EQ(w.cache.PixelsInUse(), 2 * entryPixels);
    // Being over the budget is decided anew on each request; here b and the first entry still hold
    // their pictures, so the answer is the same.
    EXPECT_TRUE(w.Fetch(entries[2])->overBudget) << "still no room while both are shown";

    // Nothing shows the first entry's pictures any more (the test client too lets go of
    // what it served): they make room.
    a.reset();
    // Replacing each answer with an error drops the test client's own reference to the picture. As
    // long as it held one, the pixels would still count as in use.
    for (const char* picture : {"icon.png", "p0.png", "l0.png"})
        w.http->AnswerError("https://cdn/" + apps[0].id + "/" + picture, "gone");
    // Unlike an entry that has used up its tries, one left out for lack of room can succeed later.
    // Its three pictures raise the count of requests from 6 to 9.
    auto again = w.Fetch(entries[2]);
    EXPECT_TRUE(again->done && !again->failed);
    EXPECT_EQ(w.ImageRequests(), 9);
    EXPECT_LE(w.cache.PixelsInUse(), w.cache.pixelBudget);
    EXPECT_EQ(CountLines(log, "budget"), 1u) << "one line, however many are left out";
}

// 20,000 entries froze the list every second: read once, duplicates found with a hash
// set, a hundred kept, and the empty addresses told once.
TEST(PromotionCache, ALargeFeedIsReadOnceIntoAHundredUniqueEntries) {
    CacheWorld w;
    std::vector<FeedApp> apps = test::Apps(20'000);
    // Indices 0, 3, 6 and so on share one identifier, so about a third of the feed collapses into
    // a single entry.
    for (std::size_t i = 0; i < apps.size(); i += 3) apps[i].id = "com.dup";  // one app, many times
    std::string xml = test::Feed(apps);
    // Every seventh game loses its icon address.
    for (std::size_t at = 0, n = 0; (at = xml.find("<i>", at)) != std::string::npos; ++n, at += 3)
        if (n % 7 == 1) xml.erase(at + 3, xml.find("</i>", at) - at - 3);
    w.http->AnswerText(test::kFeedURL, xml);
    engine::LogCapture log;
    auto feed = w.LoadFeed();
    // Asking again must return the feed already read: the one request and the one log line checked
    // below would otherwise multiply.
    for (int i = 0; i < 3; ++i) w.cache.FeedFrom(test::kFeedURL, "");
    w.RunFor(3);
    const auto& r = *feed->reading;
    ASSERT_EQ(r.entries.size(), PromotionFeedReading::kMaxEntries);
    EXPECT_EQ(r.entries[0].appIdentifierForPlayStore, "com.dup");
    // Index 0 is the shared app, index 1 is dropped for its empty icon address, and index 2 is the
    // next to be kept.
    EXPECT_EQ(r.entries[1].appIdentifierForPlayStore, "com.other.app2") << "app1 lost its icon";
    std::set<std::string> ids;
    for (const auto& e : r.entries) ids.insert(e.appIdentifierForPlayStore);
    EXPECT_EQ(ids.size(), r.entries.size());
    // Icons are emptied at n = 1, 8, 15 up to 19993, which makes 2857, and 20005 / 7 in whole
    // numbers is the same. The count covers the whole feed, not just the hundred entries kept.
    EXPECT_EQ(r.emptyAddresses, (20'000 + 5) / 7);
    EXPECT_EQ(CountLines(log, "empty address"), 1u);
    EXPECT_EQ(w.Requests(test::kFeedURL), 1);
}
