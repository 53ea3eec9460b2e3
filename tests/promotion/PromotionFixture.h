/*
 * Builds feed XML from short app descriptions and puts recording services into a world, so
 * promotion tests run without a network. Feed joins the text AppEntry makes from each FeedApp, and
 * ServeFeed scripts that text and the matching pictures into the HTTP client. The picture
 * addresses are spelled out both in AppEntry and in ServePictures, so the two must change
 * together. After a run, Requests, ImageRequests and Events count what the recorders kept.
 */
#pragma once
// A world with a scripted HTTP client, recording analytics and address opener, and
// feeds of made-up apps, for the promotion views' tests.
#include "engine/Image.h"
#include "engine/PlatformInfo.h"
#include "engine/services/Analytics.h"
#include "engine/services/HttpClient.h"
#include "engine/services/UrlOpener.h"
#include "tests/TestWorld.h"
#include "tests/common/ScriptedRandom.h"

#include <memory>
#include <string>
#include <vector>

namespace bulwark::test {

inline const std::string kFeedURL = "https://promo.example/feed.xml";

struct FeedApp {
    std::string id;
    std::string storeId = "S";
    // Zero is allowed: the entry then keeps an empty list element and ServePictures scripts no
    // picture of that kind.
    int portraits = 1;
    int landscapes = 1;
};

inline std::string AppEntry(const FeedApp& a) {
    std::string xml = "<game><id>" + a.id + "</id><s>" + a.storeId + "</s><t>Game " + a.id + "</t><i>https://cdn/" +
                      a.id + "/icon.png</i><p>";
    for (int i = 0; i < a.portraits; ++i) xml += "<u>https://cdn/" + a.id + "/p" + std::to_string(i) + ".png</u>";
    xml += "</p><l>";
    for (int i = 0; i < a.landscapes; ++i) xml += "<u>https://cdn/" + a.id + "/l" + std::to_string(i) + ".png</u>";
    return xml + "</l></game>";
}

inline std::string Feed(const std::vector<FeedApp>& apps) {
    std::string xml = "<zorvane>";
    for (const FeedApp& a : apps) xml += AppEntry(a);
    return xml + "</zorvane>";
}

inline std::vector<FeedApp> Apps(int n, const char* prefix = "com.other.app") {
    std::vector<FeedApp> apps;
    // Gives just the id, so the store id and picture counts keep FeedApp's defaults; Apps(2)
    // yields com.other.app0 and com.other.app1.
    for (int i = 0; i < n; ++i) apps.push_back({prefix + std::to_string(i)});
    return apps;
}

struct PromotionWorld : TestWorld {
    std::shared_ptr<engine::RecordingHttpClient> http = std::make_shared<engine::RecordingHttpClient>();
    std::shared_ptr<engine::RecordingAnalytics> analytics = std::make_shared<engine::RecordingAnalytics>();
    std::shared_ptr<engine::RecordingUrlOpener> opener = std::make_shared<engine::RecordingUrlOpener>();
    ScriptedRandom random{world.presentation()};  // shuffles keep feed order; items switch after exactly 2 s

    PromotionWorld() {
        // The members share ownership with the world, so a test can script answers and read
        // records on the same objects the components use.
        world.services().http = http;
        world.services().analytics = analytics;
        world.services().urlOpener = opener;
    }

    // Answers the feed and every picture of `apps` (a picture of 4 x 4 pixels each).
    void ServeFeed(const std::vector<FeedApp>& apps) {
        http->AnswerText(kFeedURL, Feed(apps));
        for (const FeedApp& a : apps) ServePictures(a);
    }
    void ServePictures(const FeedApp& a) {
        // One image is shared by all the addresses, so pictures cannot be told apart by their
        // content.
        auto pic = std::make_shared<const engine::Image>(4, 4);
        http->AnswerImage("https://cdn/" + a.id + "/icon.png", pic);
        for (int i = 0; i < a.portraits; ++i) http->AnswerImage("https://cdn/" + a.id + "/p" + std::to_string(i) + ".png", pic);
        for (int i = 0; i < a.landscapes; ++i) http->AnswerImage("https://cdn/" + a.id + "/l" + std::to_string(i) + ".png", pic);
    }
    int Requests(const std::string& url) const {
        int n = 0;
        // The comparison adds 1 or 0, so a repeated request for the same address counts each time.
        for (const auto& g : http->requests) n += g.url == url;
        return n;
    }
    int ImageRequests() const {
        int n = 0;
        for (const auto& g : http->requests) n += g.body == engine::HttpBody::Image;
        return n;
    }
    int Events(const std::string& name) const {
        int n = 0;
        for (const auto& e : analytics->events()) n += e.name == name;
        return n;
    }
};

} // namespace bulwark::test
