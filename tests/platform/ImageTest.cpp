// Image: PNG writing and decoding with bounded sizes, versions for texture caches.
#include "engine/Image.h"
#include "engine/Log.h"
#include "platform/SdlRenderBackend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bulwark::engine {
namespace {

// Returns the raw bytes of the file. A file that cannot be opened gives an empty vector, which the
// callers' later checks turn into a failure.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a folder named after it under the build directory. The folder is emptied before
// the test, not after, so the files of the last run stay on disk.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::path(BULWARK_TEST_BINARY_DIR) / "image-test" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    std::filesystem::path dir;
};

// Squares with an odd x + y are opaque red, the others blue at alpha 128, so (0,0) is blue and
// (1,0) is red. The two alpha values let a round trip show whether transparency survives.
Image Checker(int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetPixel(x, y, (x + y) % 2 ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 255, 128});
    return image;
}

TEST_F(ImageFiles, SavedPngDecodesToTheSameSizeAndPixels) {
    const Image original = Checker(37, 21);
    const auto path = dir / "checker.png";
    ASSERT_TRUE(original.SavePNG(path.string()));
    const std::vector<std::uint8_t> bytes = ReadFile(path);
    const std::optional<Image> decoded = Image::Decode(bytes, 10000);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Width(), 37);
    EXPECT_EQ(decoded->Height(), 21);
    // Covers both colours and the far corner: (1,0) is red, while (36,20), the last pixel, is blue
    // because 56 is even.
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {36, 20}, {5, 7}})
        EXPECT_EQ(decoded->PixelAt(x, y), original.PixelAt(x, y)) << x << "," << y;
}

TEST_F(ImageFiles, HeadlessScreenshotRoundTripsThroughPng) {
    auto backend = platform::SdlRenderBackend::CreateHeadless({540, 960});
    ASSERT_NE(backend, nullptr);
    backend->BeginFrame(Color::FromRGB(0x204060));
    backend->FillRect({100, 200, 50, 50}, Color::FromRGB(0xFF8000));
    backend->EndFrame();
    Image frame;
    ASSERT_TRUE(backend->Capture(frame));
    const auto path = dir / "screenshot.png";
    ASSERT_TRUE(frame.SavePNG(path.string()));
    // The limit equals the exact pixel count of the frame, so this also checks that an image right
    // at the limit is accepted.
    const std::optional<Image> decoded = Image::Decode(ReadFile(path), 540 * 960);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Width(), 540);
    EXPECT_EQ(decoded->Height(), 960);
    // The rectangle spans x 100 to 150 and y 200 to 250, so (120,220) lies inside it and (10,10)
    // shows the background.
    EXPECT_EQ(decoded->PixelAt(120, 220), (Rgba8{255, 128, 0, 255}));
    EXPECT_EQ(decoded->PixelAt(10, 10), (Rgba8{0x20, 0x40, 0x60, 255}));
}

TEST_F(ImageFiles, JpegDecodes) {
    const Image original(40, 30, Color::FromRGB(0x3366CC));
    // The surface borrows the pixels of the image without copying them, so original must outlive
    // it. The pitch is 160 bytes, 40 pixels of 4 bytes each.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(original.Pixels()), 40, 30, 32,
                                                        40 * 4, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    const auto path = dir / "flat.jpg";
    ASSERT_EQ(IMG_SaveJPG(s, path.string().c_str(), 95), 0) << IMG_GetError();
    SDL_FreeSurface(s);
    const std::optional<Image> decoded = Image::Decode(ReadFile(path), 10000);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Width(), 40);
    EXPECT_EQ(decoded->Height(), 30);
    const Rgba8 p = decoded->PixelAt(20, 15);
    // JPEG is lossy, so each colour may be off by up to 6. It stores no alpha, so the decoded
    // pixel must come out opaque.
    EXPECT_NEAR(p.r, 0x33, 6);
    EXPECT_NEAR(p.g, 0x66, 6);
    EXPECT_NEAR(p.b, 0xCC, 6);
    EXPECT_EQ(p.a, 255);
}

TEST_F(ImageFiles, DecodeRejectsBadInputWithAReason) {
    // The comma operator saves first and then reads the file back. The result of the save is
    // discarded, and the size check below catches a failure.
    const auto png = (Checker(100, 100).SavePNG((dir / "big.png").string()), ReadFile(dir / "big.png"));
    ASSERT_GT(png.size(), 40u);
    // A PNG starts with an 8-byte signature and a 25-byte header chunk, 33 bytes in all. Forty
    // bytes therefore keep the size readable but cut off the image data.
    std::vector<std::uint8_t> truncated(png.begin(), png.begin() + 40);
    std::vector<std::uint8_t> corrupt = png;
    for (std::size_t i = 40; i < corrupt.size(); ++i) corrupt[i] ^= 0x5A;
    // A header claiming 60000 x 60000: must be refused before any decoding.
    std::vector<std::uint8_t> bomb(png.begin(), png.begin() + 33);
    // Width and height are big-endian 32-bit values at offsets 16 and 20, and 0x0000EA60 is 60000.
    // The header checksum is not updated, yet the expected message is about the limit, so the size
    // has to be judged first.
    for (int i : {16, 20}) {
        bomb[i] = 0;
        bomb[i + 1] = 0;
        bomb[i + 2] = 0xEA;
        bomb[i + 3] = 0x60;
    }
    const std::string text = "<html>not found</html>";
    const std::vector<std::uint8_t> garbage(text.begin(), text.end());
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    // A start marker, one short application segment and the end marker: recognisable as JPEG, but
    // with no frame header to give a size.
    const std::vector<std::uint8_t> jpegWithoutFrame = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0, 0, 0xFF, 0xD9};

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int maxPixels;
        const char* logged;
    } cases[] = {
        {"empty", {}, 1000, "empty buffer"},
        {"text", garbage, 1000, "not a PNG or JPEG"},
        {"gif", gif, 1000, "not a PNG or JPEG"},
        {"over the limit", png, 5000, "above the limit of 5000 pixels"},
        {"huge header", bomb, 1 << 24, "60000x60000 is above the limit"},
        {"truncated", truncated, 1 << 20, "damaged PNG"},
        {"corrupt", corrupt, 1 << 20, "damaged PNG"},
        {"jpeg without frame", jpegWithoutFrame, 1 << 20, "no readable frame header"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so a message logged by an earlier one cannot satisfy the
        // check.
        LogCapture log;
        EXPECT_FALSE(Image::Decode(c.bytes, c.maxPixels)) << c.what;
        EXPECT_TRUE(log.Contains(c.logged)) << c.what << ": " << (log.Lines().empty() ? "" : log.Lines()[0].text);
    }
    // 100 x 100 is exactly 10000 pixels. Success here shows that the "over the limit" case failed
    // because of its limit and not because of the file.
    EXPECT_TRUE(Image::Decode(png, 10000)) << "the same file within the limit";
}

TEST_F(ImageFiles, SavePngReportsEveryFailure) {
    std::filesystem::create_directories(dir / "a-folder");
    struct Case {
        std::string path;
        const char* logged;
    } cases[] = {
        {(dir / "no-such-dir" / "x.png").string(), "No such file"},
        {(dir / "a-folder").string(), "it is a folder"},
        {"/dev/full", "it is a device"},  // never written through
    };
    for (const Case& c : cases) {
        // Not every system has this device, so the case is skipped where it is absent.
        if (c.path == "/dev/full" && !std::filesystem::exists(c.path)) continue;
        LogCapture log;
        EXPECT_FALSE(Checker(64, 64).SavePNG(c.path)) << c.path;
        EXPECT_TRUE(log.Contains(c.logged)) << c.path << ": " << (log.Lines().empty() ? "" : log.Lines()[0].text);
    }
    LogCapture log;
    EXPECT_FALSE(Image{}.SavePNG((dir / "empty.png").string()));
    EXPECT_TRUE(log.Contains("empty image"));
}

// A write cut short (here by a file size limit, as on a full disk) leaves the earlier
// picture whole and no half-written file beside it.
TEST_F(ImageFiles, AFailedSaveKeepsThePreviousPictureAndLeavesNothingBehind) {
    const auto path = dir / "shot.png";
    ASSERT_TRUE(Checker(8, 8).SavePNG(path.string()));
    const std::vector<std::uint8_t> before = ReadFile(path);
    // The file size limit applies to a whole process and cannot be raised again without
    // privileges, so it is set in a child and the test process keeps its own.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default this signal kills the process that exceeds the limit. Ignored, it lets the
        // write fail with an error that SavePNG has to handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        // The picture must need more than 4096 bytes as a PNG. Otherwise the save would succeed
        // and the child would exit with 11.
        Image noise(256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                noise.SetPixel(x, y, {static_cast<std::uint8_t>(x * 7 + y * 13), static_cast<std::uint8_t>(x * y), 9, 255});
        // _exit skips the exit handlers and buffered output inherited from the test process. Code
        // 0 means the save reported failure as expected, 10 that the limit could not be set.
        _exit(noise.SavePNG(path.string()) ? 11 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "11: the save claimed success";
    EXPECT_EQ(ReadFile(path), before);
    // One entry means that shot.png is alone. A leftover temporary file would make it two.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1);
}

TEST(ImageVersion, EveryImageAndEveryChangeGetsAFreshVersion) {
    Image a(2, 2);
    std::set<std::uint64_t> seen{a.Version()};
    // insert reports false for a value already in the set, so each version is compared with all
    // those seen before, not just the latest.
    auto fresh = [&](std::uint64_t v) { return seen.insert(v).second; };
    a.SetPixel(0, 0, {1, 2, 3, 4});
    EXPECT_TRUE(fresh(a.Version()));
    a.Fill({1, 1, 1, 1});
    EXPECT_TRUE(fresh(a.Version()));
    // Asking for writable pixels counts as a change even if nothing is written, since the image
    // cannot see what the caller does through the pointer.
    a.MutablePixels();
    EXPECT_TRUE(fresh(a.Version()));
    Image b = a;
    EXPECT_TRUE(fresh(b.Version()));
    EXPECT_EQ(b.PixelAt(0, 0), a.PixelAt(0, 0));
    // The move target gets a new version too, and the source must be left empty.
    Image c = std::move(b);
    EXPECT_TRUE(fresh(c.Version()));
    EXPECT_TRUE(b.Empty());
    const std::uint64_t before = a.Version();
    a.SetPixel(5, 5, {}); // out of range: no change
    EXPECT_EQ(a.Version(), before);
}

TEST(ImagePixels, OutOfRangeReadsAreTransparentAndSizesAreSane) {
    Image image(3, 2, {1, 0, 0, 1});
    EXPECT_EQ(image.PixelAt(-1, 0), Rgba8{});
    EXPECT_EQ(image.PixelAt(3, 0), Rgba8{});
    EXPECT_EQ(image.PixelAt(2, 1), (Rgba8{255, 0, 0, 255}));
    // A negative width empties the image and zeroes both dimensions, even though the height asked
    // for was 10.
    image.Resize(-4, 10);
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);
}

} // namespace

// A picture shown small is kept small: scaled down into its box, its aspect kept, each
// pixel the alpha-weighted mean of those it covers.
TEST(ImageFit, ScalesDownIntoTheBoxKeepingTheAspect) {
    // The smaller of the two ratios decides: 400x200 into 100x100 scales by 1/4 to 100x50. A side
    // never falls below one pixel (300x1 gives 10x1), a smaller picture is not enlarged, and a 0x0
    // box leaves the size alone.
    struct Case {
        IVec2 source, box, fitted;
    } cases[] = {
        {{400, 200}, {100, 100}, {100, 50}},
        {{200, 400}, {100, 100}, {50, 100}},
        {{4096, 4096}, {360, 640}, {360, 360}},
        {{1080, 1920}, {360, 640}, {360, 640}},
        {{50, 50}, {100, 100}, {50, 50}},
        {{300, 1}, {10, 10}, {10, 1}},
        {{80, 60}, {0, 0}, {80, 60}},
    };
    for (const Case& c : cases) {
        const Image fitted = Image::FitWithin(Image(c.source.x, c.source.y), c.box);
        EXPECT_EQ(fitted.Width(), c.fitted.x) << c.source.x << "x" << c.source.y << " into " << c.box.x << "x" << c.box.y;
        EXPECT_EQ(fitted.Height(), c.fitted.y) << c.source.x << "x" << c.source.y << " into " << c.box.x << "x" << c.box.y;
    }
    // Red beside transparent black: the mean is red at half cover, not a darker red.
    Image edge(2, 1);
    edge.SetPixel(0, 0, {255, 0, 0, 255});
    edge.SetPixel(1, 0, {0, 0, 0, 0});
    // Alpha is the plain mean, 255 / 2 = 127.5, rounded to 128. The transparent pixel has no
    // weight in the colour, so red stays 255.
    EXPECT_EQ(Image::FitWithin(std::move(edge), {1, 1}).PixelAt(0, 0), (Rgba8{255, 0, 0, 128}));
    // Each 2x2 block holds two reds at alpha 255 and two blues at 128, a total of 766. Red is 255
    // * 510 / 766 = 170, blue 255 * 256 / 766 = 85, and alpha 766 / 4 rounds to 192.
    EXPECT_EQ(Image::FitWithin(Checker(4, 4), {2, 2}).PixelAt(1, 1), (Rgba8{170, 0, 85, 192}));
}

// libpng printed over 3,000 warnings of damaged but readable files straight to the
// terminal. Such a file still decodes; the terminal hears nothing of it.
TEST_F(ImageFiles, ADamagedButReadablePngDecodesWithoutAWordOnTheTerminal) {
    ASSERT_TRUE(Checker(8, 8).SavePNG((dir / "c.png").string()));
    std::vector<std::uint8_t> png = ReadFile(dir / "c.png");
    // An ancillary text chunk with a wrong checksum, right after the header chunk.
    const std::vector<std::uint8_t> chunk = {0, 0, 0, 4, 't', 'E', 'X', 't', 'a', 0, 'b', 'c', 0xDE, 0xAD, 0xBE, 0xEF};
    // Offset 33 is the first byte after the signature and header chunk, so the chunk boundaries
    // stay intact and the checksum is the sole damage.
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    ::testing::internal::CaptureStderr();
    std::string why;
    const std::optional<Image> image = Image::Decode(png, 1000, 1000, why);
    // Capturing ends before the assertions, because a failed ASSERT leaves the test at once and
    // would leave stderr redirected.
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(image) << why;
    EXPECT_EQ(image->PixelAt(1, 0), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(terminal, "");
}

} // namespace bulwark::engine
