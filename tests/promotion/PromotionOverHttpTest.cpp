// The list view on the desktop HTTP client against a loopback server: a served feed and
// pictures become items; hostile answers land on the fallback and failure paths.
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "platform/CurlHttpClient.h"
#include "promotion/CrossPromotionItem.h"
#include "promotion/CrossPromotionListCreator.h"
#include "tests/TestWorld.h"
#include "tests/platform/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace bulwark;

namespace {

// Gets real PNG bytes by saving an image to a temporary file and reading it back. The static runs
// this once per process, and the process id in the file name keeps test processes running side by
// side from sharing a file.
std::string Png() {
    static const std::string bytes = [] {
        const auto file = std::filesystem::temp_directory_path() / ("bulwark-promo-" + std::to_string(::getpid()) + ".png");
        engine::Image(6, 10, {0.9f, 0.4f, 0.2f, 1}).SavePNG(file.string());
        std::ifstream in(file, std::ios::binary);
        std::string b((std::istreambuf_iterator<char>(in)), {});
        std::filesystem::remove(file);
        return b;
    }();
    return bytes;
}

// The element names differ from those AppEntry writes in the fixture, but the order is the same:
// id, store id, title, icon, portraits, landscapes. The landscape list is left empty here.
std::string Entry(const std::string& id, const std::string& icon, const std::string& shot) {
    return "<game><a>" + id + "</a><b>S</b><c>Game " + id + "</c><d>" + icon + "</d><e><u>" + shot +
           "</u></e><f/></game>";
}

// The world, as the base, is built before the server and destroyed after it. The raw pointers
// refer to objects the world owns.
struct Served : test::TestWorld {
    test::LoopbackServer server;
    CrossPromotionListCreator* list = nullptr;
    engine::GameObject* content = nullptr;
    engine::GameObject* offline = nullptr;

    Served(const std::map<std::string, std::string>& files, const std::string& feedPath) : server(files) {
        world.services().http = platform::CurlHttpClient::Create();
        engine::GameObject& root = world.CreateObject("List");
        content = &world.CreateObject("Content", &root);
        offline = &world.CreateObject("Offline", &root);
        // Starts hidden, so a test that finds it active knows the list view switched it on.
        offline->SetActive(false);
        list = &root.AddComponent<CrossPromotionListCreator>();
        list->xmlDownloadURL = server.Url(feedPath);
        // The copy to fall back on when the download fails; the hostile feed test recognises it by
        // an app id inside it.
        list->xmlRawFile = "promotion/feed.xml";
        list->contentParent = content;
        list->noConnectionObject = offline;
        list->crossPromotionItemPrefab = {"Item", [](engine::GameObject& o) { o.AddComponent<CrossPromotionItem>(); }};
    }
    // Frames with a little real time between them, as a running game has.
    bool FramesUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        // The sockets need real time, which frames alone do not give. The condition is tested
        // after each frame, and with at least 1 ms of sleep per round the default limit waits 3 s
        // or more before giving up.
        for (int i = 0; i < maxFrames; ++i) {
            Frames(1);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

} // namespace

TEST(PromotionOverHttp, AServedFeedAndItsPicturesBecomeItems) {
    Served s({{"/icon.png", Png()}, {"/shot.png", Png()}}, "/feed.xml");
    // The server's own address is only known once it runs: serve the feed from a second one.
    test::LoopbackServer feed({{"/feed.xml", "<zorvane>" + Entry("com.a", s.server.Url("/icon.png"), s.server.Url("/shot.png")) +
                                                 Entry("com.b", s.server.Url("/icon.png"), s.server.Url("/shot.png")) +
                                                 "</zorvane>"}});
    // The constructor's address points at the picture server, which holds no feed, so it is
    // replaced before the first frame runs.
    s.list->xmlDownloadURL = feed.Url("/feed.xml");
    ASSERT_TRUE(s.FramesUntil([&] { return s.list->xmlLoadedText.has_value(); }));
    // Pictures are let through once the feed text has arrived; the items are awaited after this
    // call.
    s.list->AllowDownload();
    ASSERT_TRUE(s.FramesUntil([&] { return s.content->children().size() == 2; }));
    EXPECT_FALSE(s.offline->activeSelf());
    // Png() is 6 wide and 10 high, so a height of 10 shows that the served picture was decoded and
    // its sides were not swapped.
    EXPECT_EQ(s.list->gameContentItems[0].portraitScreenshots[0]->Height(), 10);
}

TEST(PromotionOverHttp, HostileFeedsFallBackOnTheShippedCopy) {
    // The two tags add 9 and 10 characters to the padding, so the body is 19 bytes over the text
    // limit.
    const std::string huge = "<zorvane>" + std::string(engine::HttpLimits::kTextBytes, ' ') + "</zorvane>";
    for (const char* path : {"/missing", "/boom", "/malformed.xml", "/huge.xml", "/to-file", "/loop", "/short"}) {
        // Just two of the paths have content here; how the others are answered is up to
        // LoopbackServer. Each path gets a new server and world, so no state carries over.
        Served s({{"/malformed.xml", "<zorvane><game><a>"}, {"/huge.xml", huge}}, path);
        engine::LogCapture log;
        ASSERT_TRUE(s.FramesUntil([&] { return s.list->xmlLoadedText.has_value(); })) << path;
        // This id comes from the shipped feed and appears in none of the served bodies, so finding
        // it proves the fallback was read.
        EXPECT_NE(s.list->xmlLoadedText->find("com.example.starfalldrift"), std::string::npos) << path;
        EXPECT_TRUE(s.offline->activeSelf()) << path;
        EXPECT_TRUE(log.Contains(s.server.Url(path))) << path << ": the failure is logged with its address";
    }
}

TEST(PromotionOverHttp, ANetworkFeedCannotReachIntoTheContentFolder) {
    Served s({{"/icon.png", Png()}}, "/feed.xml");
    // The icon can be fetched and the screenshot address is relative, so one refused picture is
    // enough to keep the whole item out.
    test::LoopbackServer feed({{"/feed.xml", "<zorvane>" + Entry("com.a", s.server.Url("/icon.png"), "starfall-drift/icon.png") +
                                                 "</zorvane>"}});
    s.list->xmlDownloadURL = feed.Url("/feed.xml");
    engine::LogCapture log;
    ASSERT_TRUE(s.FramesUntil([&] { return s.list->xmlLoadedText.has_value(); }));
    s.list->AllowDownload();
    // Giving up on an entry also counts as finished; otherwise one bad picture would keep the list
    // waiting for good.
    ASSERT_TRUE(s.FramesUntil([&] { return s.list->allContentHasBeenDownloaded(); })) << "left out after its tries";
    EXPECT_FALSE(s.offline->activeSelf()) << "the feed came: no connection fault";
    EXPECT_TRUE(s.content->children().empty());
    EXPECT_TRUE(log.Contains("relative address 'starfall-drift/icon.png' in a document from the network"));
}
