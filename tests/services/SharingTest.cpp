/*
 * Follows a share from the composed message to the panel that passes it on. NativeShareScript
 * composes its text at the start, and after a press it captures the finished frame, writes it as a
 * PNG into the cache folder and hands file and text to the share sheet in the world's services.
 * Tests choose what sits there: a recording sheet to inspect the request, or the in-game sheet,
 * which fills a SharePanel. The capture waits for a frame to finish, so each press is followed by
 * one frame before the result is read. The message, line-break and black-picture tests run without
 * a renderer.
 */
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/services/Analytics.h"
#include "engine/services/DesktopShare.h"
#include "engine/services/ShareSheet.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "platform/SdlRenderBackend.h"
#include "services/InGameShareSheet.h"
#include "services/NativeShareScript.h"
#include "services/ScreenshotToSprite.h"
#include "services/SharePanel.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

namespace bulwark {
namespace {

namespace fs = std::filesystem;

// Begins with its own line break, so expected texts are built by plain concatenation. It is in
// every message, as no field has to be set for it.
const std::string kPlayLine = "\nLink to Play Store(Android): https://play.google.com/store/apps/details?id=com.example.bulwark";

TEST(ShareMessage, ComposedOnceWithTheLinksAndTheHashtagThatAreSet) {
    struct Case {
        // Both fields are given bare and the script adds the prefix: "123" ends up as id123 in the
        // address, "score" as #score. An empty field leaves out its whole line, line break
        // included.
        const char* appStoreID;
        const char* hashtag;
        std::string expected;
    };
    const Case cases[] = {
        {"", "", "Hi! We have a new score!" + kPlayLine},
        {"123", "", "Hi! We have a new score!" + kPlayLine + "\nLink to App Store(iOS): https://apps.apple.com/app/id123"},
        {"", "score", "Hi! We have a new score!" + kPlayLine + "\n#score"},
        {"123", "score",
         "Hi! We have a new score!" + kPlayLine + "\nLink to App Store(iOS): https://apps.apple.com/app/id123\n#score"},
    };
    for (const Case& c : cases) {
        test::TestWorld t;
        engine::GameObject* o = nullptr;
        NativeShareScript* share = nullptr;
        {
            // The fields are filled in before the first frame, because the message is composed
            // from them at the start and a later change would come too late.
            engine::World::BuildScope scope(t.world);
            o = &t.world.CreateObject("Share");
            share = &o->AddComponent<NativeShareScript>();
            share->appStoreID = c.appStoreID;
            share->hashtag = c.hashtag;
        }
        t.Frames(1);
        // Composing appends to the first line, so a second run on enabling would show up here as
        // doubled links.
        o->SetActive(false);
        o->SetActive(true);  // enabled again: not composed twice
        EXPECT_EQ(share->shareMessage, c.expected) << c.appStoreID << " / " << c.hashtag;
    }
}

TEST(ShareMessage, AHeadlineAsItStandsAtThePressTakesTheFirstLinesPlaceAndKeepsTheLinks) {
    test::TestWorld t;
    std::string line;
    NativeShareScript* share = nullptr;
    {
        engine::World::BuildScope scope(t.world);
        share = &t.world.CreateObject("Share").AddComponent<NativeShareScript>();
        share->hashtag = "score";
        // Captures the string by reference, so each assignment to line below reaches the next
        // MessageNow without setting the headline again.
        share->headline = [&line] { return line; };
    }
    t.Frames(1);
    const std::string links = kPlayLine + "\n#score";
    EXPECT_EQ(share->MessageNow(), "Hi! We have a new score!" + links) << "an empty headline keeps the message";
    line = "Hi! I just scored 340.";
    EXPECT_EQ(share->MessageNow(), "Hi! I just scored 340." + links);
    line = "Hi! A new best: 900!";
    EXPECT_EQ(share->MessageNow(), "Hi! A new best: 900!" + links) << "asked again at each share";
}

// A headless picture: a red square over a blue background, a green square hidden
// during the capture; a real renderer and cache folder in a temporary data folder.
class Sharing : public ::testing::Test {
protected:
    // Builds the scene in order of need: the data folder is redirected before anything can write
    // to the cache, and the backend exists before the renderer that draws with it.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "bulwark-share-XXXXXX").string();
        // mkdtemp replaces the X's in place, so after this call pattern holds the name of the
        // created folder.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        engine::Paths::SetDataDirOverride(dir_);
        // The picture takes its size from here: 60 by 40, with pixel (30, 20) at the centre, which
        // is the one the tests sample.
        backend_ = platform::SdlRenderBackend::CreateHeadless({60, 40});
        ASSERT_NE(backend_, nullptr);
        t.world.AddSystem<engine::Renderer>(backend_.get());
        t.world.services().shareSheet = sheet;
        t.world.services().analytics = analytics;
        engine::World::BuildScope scope(t.world);
        auto& cam = t.world.CreateObject("Main Camera");
        cam.SetTag(engine::Camera::kMainCameraTag);
        auto& camera = cam.AddComponent<engine::Camera>();
        camera.viewSize = {4, 4};
        camera.margin = 0;
        camera.backgroundColor = {0, 0, 1, 1};
        // Sits at the centre of the view, so if it were not hidden during the capture the sampled
        // pixel would be green instead of the background's blue.
        hidden = &AddSquare({0, 1, 0, 1}, 1.5f);
        share = &t.world.CreateObject("Share").AddComponent<NativeShareScript>();
        share->renderersToDeactivateOnScreenshot = {hidden};
    }
    void TearDown() override {
        // The override is global to the process; left set, it would point later tests at a folder
        // that is about to be deleted.
        engine::Paths::SetDataDirOverride({});
        // Taking an error code keeps remove_all from throwing out of the teardown when something
        // cannot be deleted.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Sets no position, so every square lies at the same place in the middle of the view and
    // covers the sampled pixel.
    engine::ShapeRenderer& AddSquare(engine::Color color, float size) {
        auto& o = t.world.CreateObject("Square");
        auto& r = o.AddComponent<engine::ShapeRenderer>();
        r.size = {size, size};
        r.color = color;
        return r;
    }
    // A missing or undecodable file gives an empty image, so the failure shows up in the caller's
    // expectations.
    engine::Image ReadPng(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line could
        // be read as a function declaration.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto image = engine::Image::Decode(bytes, 1 << 20);
        return image ? *image : engine::Image();
    }

    fs::path dir_;
    // Declared before the world on purpose: the renderer in the world holds a bare pointer to it,
    // and members are destroyed in reverse order, so the backend outlives its user.
    std::unique_ptr<platform::SdlRenderBackend> backend_;
    test::TestWorld t;
    // Shared with the world's services, so a test can read the requests here. Tests that install
    // the in-game sheet replace it, and nothing is recorded here then.
    std::shared_ptr<engine::RecordingShareSheet> sheet = std::make_shared<engine::RecordingShareSheet>();
    std::shared_ptr<engine::RecordingAnalytics> analytics = std::make_shared<engine::RecordingAnalytics>();
    engine::ShapeRenderer* hidden = nullptr;
    NativeShareScript* share = nullptr;
};

TEST_F(Sharing, CapturesTheFinishedFrameWithoutTheHiddenElementsAndSharesIt) {
    t.Frames(1);
    share->ShareScreenshot();
    share->ShareScreenshot();  // while the capture is under way: ignored
    EXPECT_FALSE(hidden->enabled()) << "hidden from the press";
    // One event for two presses shows that the second was dropped before it reached the analytics.
    ASSERT_EQ(analytics->events().size(), 1u);
    EXPECT_EQ(analytics->events()[0].name, "shareEvent");
    t.Frames(1);
    EXPECT_TRUE(hidden->enabled()) << "back once the sheet was asked";
    ASSERT_EQ(sheet->requests.size(), 1u);
    const engine::ShareRequest& r = sheet->requests[0];
    EXPECT_EQ(r.file, dir_ / "cache" / "screenshot.png");
    EXPECT_EQ(r.subject, "Share a screenshot");
    EXPECT_EQ(r.text, share->shareMessage);
    const engine::Image shot = ReadPng(r.file);
    ASSERT_EQ(shot.Width(), 60);
    ASSERT_EQ(shot.Height(), 40);
    EXPECT_EQ(shot.PixelAt(30, 20), (engine::Rgba8{0, 0, 255, 255})) << "the hidden square is not in the picture";
    EXPECT_FALSE(share->IsProcessing());
}

TEST_F(Sharing, ASecondShareReplacesTheFileAndABadNameFallsBackToTheDefault) {
    t.Frames(1);
    // A name with folder parts is refused with a log line, and the picture goes to the default
    // screenshot.png instead.
    share->screenshotName = "../../escape.png";
    engine::LogCapture log;
    share->ShareScreenshot();
    t.Frames(1);
    EXPECT_TRUE(log.Contains("is not a plain file name"));
    const fs::path file = dir_ / "cache" / "screenshot.png";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(dir_ / "escape.png"));
    hidden->SetEnabled(false);
    AddSquare({1, 0, 0, 1}, 1.5f);
    share->screenshotName = "screenshot.png";
    share->ShareScreenshot();
    t.Frames(1);
    EXPECT_EQ(ReadPng(file).PixelAt(30, 20), (engine::Rgba8{255, 0, 0, 255})) << "replaced by the second share";
    EXPECT_EQ(sheet->requests.size(), 2u);
    std::size_t files = 0;
    // Each regular file adds 1, so a total of 1 means that both shares wrote to the same place.
    for (const auto& e : fs::directory_iterator(dir_ / "cache")) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file left behind";
}

// A picture that cannot be written: the text is shared alone and the panel says so, the
// hidden elements come back, and the next press works.
TEST_F(Sharing, AFailedWriteSharesTheTextAloneAndThePanelSaysThePictureCouldNotBeMade) {
    struct Case {
        const char* what;
        // Empty stands for the other obstacle, a plain file where the cache folder should be.
        fs::path folder;  // made where a file should be
    };
    const Case cases[] = {
        {"a folder in the picture's place", dir_ / "cache" / "screenshot.png"},
        {"a file in the cache folder's place", {}},
    };
    auto desktop = std::make_shared<engine::RecordingDesktopShare>();
    t.world.services().desktopShare = desktop;
    // The in-game sheet gets the world and no panel, so the SharePanel created below only has to
    // exist in that world to receive the request.
    t.world.services().shareSheet = std::make_shared<InGameShareSheet>(t.world);
    SharePanel& panel = t.world.CreateObject("SharePanel").AddComponent<SharePanel>();
    panel.picture = &t.world.CreateObject("Picture").AddComponent<engine::UIImage>();
    panel.pictureNote = &t.world.CreateObject("Note").AddComponent<engine::UIText>();
    panel.statusText = &t.world.CreateObject("Status").AddComponent<engine::UIText>();
    t.Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's obstacle, whether folder or file, so that the cases do not
        // depend on their order.
        fs::remove_all(dir_ / "cache");
        // A file named cache keeps the folder from being made; in the other case a folder named
        // screenshot.png takes the place the picture has to go to.
        if (c.folder.empty()) std::ofstream(dir_ / "cache") << "not a folder";
        else fs::create_directories(c.folder);
        engine::LogCapture log;
        // Emptied per case, so that the single mail checked below belongs to this one.
        desktop->mails.clear();
        share->ShareScreenshot();
        t.Frames(1);
        EXPECT_TRUE(hidden->enabled());
        EXPECT_TRUE(log.Contains("sharing the text alone"));
        EXPECT_FALSE(share->IsProcessing()) << "the next press works";
        EXPECT_TRUE(panel.Request().file.empty());
        EXPECT_EQ(panel.Request().text, share->shareMessage);
        EXPECT_EQ(panel.pictureNote->text(), "The picture could\nnot be made.");
        EXPECT_FALSE(panel.picture->enabled());
        panel.EmailNow();
        ASSERT_EQ(desktop->mails.size(), 1u);
        EXPECT_TRUE(desktop->mails[0].attachment.empty()) << "the mail goes without a picture";
        panel.ShowFileNow();
        EXPECT_EQ(panel.statusText->text(), "There is no picture to show.");
    }
    fs::remove(dir_ / "cache");
}

TEST_F(Sharing, PanelShowsTheRequestAndPassesItOn) {
    auto desktop = std::make_shared<engine::RecordingDesktopShare>();
    auto opener = std::make_shared<engine::RecordingUrlOpener>();
    t.world.services().desktopShare = desktop;
    t.world.services().urlOpener = opener;
    t.world.services().shareSheet = std::make_shared<InGameShareSheet>(t.world);
    SharePanel& panel = t.world.CreateObject("SharePanel").AddComponent<SharePanel>();
    panel.picture = &t.world.CreateObject("Picture").AddComponent<engine::UIImage>();
    panel.messageText = &t.world.CreateObject("Message").AddComponent<engine::UIText>();
    t.Frames(1);
    share->ShareScreenshot();
    t.Frames(1);
    EXPECT_EQ(panel.messageText->text(), SharePanel::WrapForDisplay(share->shareMessage, panel.messageLineLength));
    ASSERT_NE(panel.picture->sprite(), nullptr);
    EXPECT_EQ(panel.picture->sprite()->Width(), 60);
    panel.EmailNow();
    panel.CopyTextNow();
    panel.ShowFileNow();
    ASSERT_EQ(desktop->mails.size(), 1u);
    EXPECT_EQ(desktop->mails[0].attachment, dir_ / "cache" / "screenshot.png");
    // The line breaks added for display stay in the panel: what is copied is the message as
    // composed, not the wrapped text shown above.
    EXPECT_EQ(desktop->copied, std::vector<std::string>{share->shareMessage});
    // Showing the file opens the folder that contains it, not the picture itself.
    EXPECT_EQ(opener->folders, std::vector<fs::path>{dir_ / "cache"});
}

TEST(SharePanelText, LinesBreakBetweenWordsOrAfterAnAddresssSeparatorsNeverInsideAName) {
    const std::string play = "Link to Play Store(Android): https://play.google.com/store/apps/details?id=com.example.bulwark";
    struct Case {
        std::string text;
        std::size_t length;
        std::string expected;
    };
    const Case cases[] = {
        {play, 56, "Link to Play Store(Android): https://play.google.com/\nstore/apps/details?id=com.example.bulwark"},
        {play, 30, "Link to Play Store(Android):\nhttps://play.google.com/store/\napps/details?id=\ncom.example.bulwark"},
        {"ab cd efgh\n\nij", 5, "ab cd\nefgh\n\nij"},
        {"abcdefgh", 5, "abcde\nfgh"},                            // one word longer than a line
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9\n\xC3\xA9\n\xC3\xA9"},  // never half a character
        {"short", 0, "short"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SharePanel::WrapForDisplay(c.text, c.length), c.expected) << c.text << " at " << c.length;
}

TEST(ScreenshotToSpriteTest, BlackPictureHasTheCamerasSizeAndCanBeHidden) {
    test::TestWorld t;
    engine::UIImage* image = nullptr;
    ScreenshotToSprite* sprite = nullptr;
    {
        engine::World::BuildScope scope(t.world);
        auto& cam = t.world.CreateObject("Main Camera");
        cam.SetTag(engine::Camera::kMainCameraTag);
        cam.AddComponent<engine::Camera>();
        auto& o = t.world.CreateObject("Shot");
        image = &o.AddComponent<engine::UIImage>();
        sprite = &o.AddComponent<ScreenshotToSprite>();
    }
    t.Frames(1);
    engine::Camera::Main(t.world)->SetScreenSize({8, 4});  // no renderer: the size stays as set
    sprite->TakeBlackScreenshot();
    ASSERT_NE(sprite->Picture(), nullptr);
    const engine::Image& picture = *sprite->Picture();
    // Checked with ASSERT before the loops, so that no pixel is read from a picture of the wrong
    // area.
    ASSERT_EQ(picture.Width() * picture.Height(), 32);
    EXPECT_EQ(picture.Width(), 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(picture.PixelAt(x, y), (engine::Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(sprite->PictureName(), "black_screenshot_sprite");
    // Compares addresses: the image shows the very picture the component holds, not a copy of it.
    EXPECT_EQ(image->sprite(), &picture);
    EXPECT_TRUE(image->enabled());
    sprite->DisableSprite();
    EXPECT_FALSE(image->enabled());
}

} // namespace
} // namespace bulwark
