// The feed that ships with the game, read the way a player's game reads it: through the
// desktop HTTP client from the content folder.
#include "engine/Image.h"
#include "platform/CurlHttpClient.h"
#include "promotion/CrossPromotionFeed.h"
#include "tests/platform/HttpTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace bulwark;

TEST(ShippedFeed, EveryEntryAndPictureLoadsFromTheContentFolder) {
    auto http = platform::CurlHttpClient::Create({});
    ASSERT_TRUE(http);
    engine::HttpRequest feed = http->Get({CrossPromotionFeed::kShippedFeed, {}, engine::HttpBody::Text});
    // Checked before any pumping, so a client that answered inside Get would fail here.
    EXPECT_FALSE(feed.Done()) << "even a content file completes in a later pump";
    ASSERT_TRUE(test::PumpUntilDone(*http, feed));
    ASSERT_TRUE(feed.Response().ok) << feed.Response().error;

    const CrossPromotionFeed::Reading r = CrossPromotionFeed::Read(feed.Response().body);
    ASSERT_TRUE(r.ok) << r.error;
    // A set, so an app listed twice counts once towards the five; entries for the running app are
    // not added.
    std::set<std::string> others;
    bool portraitAndLandscape = true;
    for (const CrossPromotionXMLItem& e : r.entries) {
        if (!CrossPromotionFeed::IsRunningApp(e)) others.insert(e.appIdentifierForPlayStore);
        // One entry without a portrait or without a landscape turns this false for good; it is
        // checked after the loop, so the pictures are still tried.
        portraitAndLandscape &= !e.portraitURLs.empty() && !e.landscapeURLs.empty();
        std::vector<std::string> urls{e.gameIcon};
        urls.insert(urls.end(), e.portraitURLs.begin(), e.portraitURLs.end());
        urls.insert(urls.end(), e.landscapeURLs.begin(), e.landscapeURLs.end());
        for (const std::string& url : urls) {
            // The feed is passed along as the document the address came from, since a picture
            // address may be relative; the feed's own request left this field empty.
            engine::HttpRequest pic = http->Get({url, CrossPromotionFeed::kShippedFeed, engine::HttpBody::Image});
            ASSERT_TRUE(test::PumpUntilDone(*http, pic)) << url;
            // An ASSERT inside the loop ends the test at the first picture that fails, and the
            // error text tells why.
            ASSERT_TRUE(pic.Response().ok) << pic.Response().error;
            EXPECT_LE(pic.Response().image->Width(), 1024) << url << ": pictures that ship stay small";
        }
    }
    EXPECT_GE(others.size(), 5u) << "five or more other games";
    EXPECT_TRUE(portraitAndLandscape);
}
