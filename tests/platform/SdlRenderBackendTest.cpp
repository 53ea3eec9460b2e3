// Headless drawing: what lands in the captured frame, the text and image caches, clips,
// off-screen passes and bad input.
#include "engine/Image.h"
#include "engine/Log.h"
#include "platform/SdlRenderBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace bulwark::platform {
namespace {

using engine::Color;
using engine::Image;
using engine::IVec2;
using engine::RectF;
using engine::Rgba8;
using engine::TextAlign;
using engine::TextVAlign;
using engine::Vec2;

// Draws small scenes with the software backend, captures the finished frame into an image and
// compares pixels with the expected colours. The usual path is BeginFrame, drawing calls, EndFrame
// and then Capture; off-screen passes return their own image instead. The fixture gives its tests
// a new 540x960 backend each, while tests of other sizes, fonts or cache limits create their own.
// Cache tests read the backend's counters, and a log capture shows whether bad use was reported
// and how often.
constexpr Color kBackground = Color::FromRGB(0x102040);
constexpr Color kRed = Color::FromRGB(0xFF0000);
constexpr Color kGreen = Color::FromRGB(0x00FF00);
constexpr Color kBlue = Color::FromRGB(0x0000FF);
constexpr Color kYellow = Color::FromRGB(0xFFFF00);
constexpr Color kWhite = Color::FromRGB(0xFFFFFF);

::testing::AssertionResult Near(Rgba8 actual, Color expected, int tolerance = 2) {
    // The expected colour is converted to bytes first, so both sides are on one scale. The
    // tolerance allows for rounding in blending, where 0.5 may end as 127 or 128. Alpha is not
    // compared.
    const Rgba8 e = engine::ToRgba8(expected);
    if (std::abs(actual.r - e.r) <= tolerance && std::abs(actual.g - e.g) <= tolerance &&
        std::abs(actual.b - e.b) <= tolerance)
        return ::testing::AssertionSuccess();
    // The casts to int print the channels as numbers; a byte would be streamed as a character.
    return ::testing::AssertionFailure() << "pixel (" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b)
                                         << ") expected (" << int(e.r) << "," << int(e.g) << "," << int(e.b) << ")";
}

class HeadlessBackend : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test gets its own backend, so caches and counters start empty, which the cache
        // tests rely on.
        backend = SdlRenderBackend::CreateHeadless({540, 960});
        ASSERT_NE(backend, nullptr);
    }
    Image Frame() {
        Image out;
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void. After a failed
        // capture the test runs on with whatever is in the image.
        EXPECT_TRUE(backend->Capture(out));
        return out;
    }
    std::unique_ptr<SdlRenderBackend> backend;
};

TEST_F(HeadlessBackend, IsSoftwareWithTheRequestedSizeAndFonts) {
    EXPECT_TRUE(backend->IsSoftware());
    EXPECT_EQ(backend->Size(), (IVec2{540, 960}));
    EXPECT_TRUE(backend->HasFont());
}

TEST_F(HeadlessBackend, ShapesLandAtTheirPixels) {
    // The three points lie on one straight line, so the middle one must leave no gap or bulge.
    const Vec2 line[] = {{40, 900}, {270, 900}, {500, 900}};
    backend->BeginFrame(kBackground);
    // Right and bottom edges are exclusive: x 10 with width 100 covers 10 to 109, so pixel 110 is
    // background already.
    backend->FillRect({10, 10, 100, 50}, kRed);
    // With radius 40, the pixel at y 263 is 37 from the centre and inside, y 258 is 42 away and
    // outside. (335, 335) is in the bounding box but about 49.5 away.
    backend->FillCircle({300, 300}, 40, kGreen);
    // The top left corner arc is centred at (70, 420) with radius 20. (52, 402) is about 25.5 from
    // there, so the rounding cuts it off.
    backend->FillRoundedRect({50, 400, 200, 100}, 20, kBlue);
    // The stroke lies half on each side of the radius: 60 with width 12 gives a band from 54 to
    // 66. A pixel 75 from the centre is outside it.
    backend->StrokeCircle({300, 650}, 60, 12, kYellow);
    // Width 8 reaches 4 to each side, so y 902 is covered and 910 is not. The line ends at x 500,
    // and even a round cap would stop short of 510.
    backend->DrawPolyline(line, 3, 8, kWhite);
    backend->EndFrame();
    const Image frame = Frame();
    ASSERT_EQ(frame.Width(), 540);
    ASSERT_EQ(frame.Height(), 960);

    struct Case {
        const char* what;
        int x, y;
        Color expected;
    } cases[] = {
        {"rect inside", 60, 35, kRed},
        {"rect first pixel", 10, 10, kRed},
        {"rect last pixel", 109, 59, kRed},
        {"right of rect", 110, 35, kBackground},
        {"below rect", 60, 60, kBackground},
        {"circle centre", 300, 300, kGreen},
        {"circle near edge", 300, 263, kGreen},
        {"outside circle", 300, 258, kBackground},
        {"circle bounding-box corner", 335, 335, kBackground},
        {"rounded rect middle", 150, 450, kBlue},
        {"rounded rect straight edge", 150, 401, kBlue},
        {"rounded rect cut corner", 52, 402, kBackground},
        {"ring band", 360, 650, kYellow},
        {"ring band top", 300, 590, kYellow},
        {"ring hole", 300, 650, kBackground},
        {"outside ring", 375, 650, kBackground},
        {"line middle", 270, 900, kWhite},
        {"line near edge", 400, 902, kWhite},
        {"beside line", 270, 910, kBackground},
        {"past line end", 510, 900, kBackground},
    };
    for (const Case& c : cases) EXPECT_TRUE(Near(frame.PixelAt(c.x, c.y), c.expected)) << c.what;
}

TEST_F(HeadlessBackend, ShapeEdgesAreAntiAliased) {
    backend->BeginFrame({0, 0, 0});
    // White on black makes a channel's value the pixel's coverage. The fractional radius keeps the
    // outline off whole pixel positions.
    backend->FillCircle({270, 480}, 100.3f, kWhite);
    backend->EndFrame();
    const Image frame = Frame();
    // Along the circle's outline some pixels must be partly covered.
    int partial = 0;
    // Scans the upper half of the circle, since its centre is at y 480.
    for (int x = 170; x <= 370; ++x)
        for (int y = 370; y <= 480; ++y) {
            const int v = frame.PixelAt(x, y).g;
            // Nearly black and nearly white pixels are left out, so a hard-edged circle would
            // count none.
            if (v > 20 && v < 235) ++partial;
        }
    EXPECT_GT(partial, 100);
}

TEST_F(HeadlessBackend, TranslucentColoursBlend) {
    backend->BeginFrame({0, 0, 0});
    // Over black the result is the colour times its alpha: 0.5 gives about 128 and 0.25 about 64.
    backend->FillRect({0, 0, 100, 100}, {1, 1, 1, 0.5f});
    backend->FillCircle({300, 300}, 50, {1, 0, 0, 0.5f});
    // If the pieces of this shape overlapped at the tested point they would blend twice there:
    // 0.25 + 0.25 * 0.75 = 0.44 instead of 0.25.
    backend->FillRoundedRect({100, 500, 200, 100}, 10, {0, 1, 0, 0.25f});
    backend->EndFrame();
    const Image frame = Frame();
    EXPECT_TRUE(Near(frame.PixelAt(50, 50), {0.5f, 0.5f, 0.5f}, 3));
    EXPECT_TRUE(Near(frame.PixelAt(300, 300), {0.5f, 0, 0}, 3));
    EXPECT_TRUE(Near(frame.PixelAt(200, 550), {0, 0.25f, 0}, 3));
}

TEST_F(HeadlessBackend, BothPolygonWindingsFillTheSameArea) {
    const Vec2 clockwise[] = {{100, 100}, {200, 120}, {180, 220}, {90, 190}};
    // The same four corners in reverse order. A renderer that dropped triangles facing away would
    // leave one of the two images black.
    const Vec2 counter[] = {{90, 190}, {180, 220}, {200, 120}, {100, 100}};
    Image a, b;
    // The pair turns each array into a plain pointer, so the point count has to be passed by hand
    // below.
    for (auto [points, out] : {std::pair{clockwise, &a}, std::pair{counter, &b}}) {
        backend->BeginFrame({0, 0, 0});
        backend->FillConvexPolygon(points, 4, kWhite);
        backend->EndFrame();
        ASSERT_TRUE(backend->Capture(*out));
    }
    EXPECT_TRUE(Near(a.PixelAt(150, 160), kWhite));
    // At y 105 the left edge runs at about x 99.4, so x 95 is just outside, though within the
    // bounding box.
    EXPECT_TRUE(Near(a.PixelAt(95, 105), {0, 0, 0}));
    // Edge pixels may blend a little differently (triangles split the other way round);
    // no pixel may be filled in one and empty in the other.
    int differing = 0;
    // The range is the polygon's bounding box, 90 to 200 by 100 to 220, with a margin of 10 on
    // each side.
    for (int y = 90; y < 230; ++y)
        for (int x = 80; x < 210; ++x)
            if (std::abs(a.PixelAt(x, y).r - b.PixelAt(x, y).r) > 128) ++differing;
    EXPECT_EQ(differing, 0);
}

TEST_F(HeadlessBackend, TextIsDrawnInsideItsMeasuredBoxInItsColour) {
    // Size and weight must match the DrawText call below, or the measured box would belong to
    // another text.
    const Vec2 size = backend->MeasureText("Bulwark 42", 40, false);
    EXPECT_GT(size.x, 100);
    // The height is that of a whole line, about 46.8 for size 40, not of the letters. The 6 pixels
    // leave room for fonts with other line spacing.
    EXPECT_NEAR(size.y, 40 * 1.17f, 6);
    backend->BeginFrame({0, 0, 0});
    backend->DrawText("Bulwark 42", {270, 480}, 40, kYellow, TextAlign::Center, TextVAlign::Middle, false);
    backend->EndFrame();
    const Image frame = Frame();
    // Centre and middle alignment put half of the box on each side of the anchor; one extra pixel
    // allows for rounding.
    const int x0 = static_cast<int>(270 - size.x / 2) - 1, x1 = static_cast<int>(270 + size.x / 2) + 1;
    const int y0 = static_cast<int>(480 - size.y / 2) - 1, y1 = static_cast<int>(480 + size.y / 2) + 1;
    int inside = 0, outside = 0, wrongColour = 0;
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) {
            const Rgba8 p = frame.PixelAt(x, y);
            // Faint edge pixels are skipped, so they count neither as inside nor as outside.
            if (p.r < 128) continue;
            const bool in = x >= x0 && x <= x1 && y >= y0 && y <= y1;
            (in ? inside : outside)++;
            // Colour is judged only where the glyph covers the pixel almost fully, because an
            // anti-aliased edge over black is darker without being wrong.
            if (p.r > 200 && (p.g < 180 || p.b > 40)) ++wrongColour;
        }
    EXPECT_GT(inside, 300);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(wrongColour, 0);
}

// Headless text is blended by the backend itself: it must keep the drawing order with
// SDL's queued shapes, stay inside the clip and keep its colour, resampled or not.
TEST_F(HeadlessBackend, TextKeepsDrawingOrderClipAndColourAtAnySize) {
    for (float size : {40.0f, 43.0f, 17.3f}) {
        const Vec2 box = backend->MeasureText("8888", size, true);
        backend->BeginFrame({0, 0, 0});
        backend->FillRect({0, 0, 270, 960}, {0, 0, 1, 0.5f});  // translucent: queued in SDL, under the text
        // The clip ends at x 270, right where the text is centred, so about half of the text has
        // to be cut away.
        backend->PushClip({0, 0, 270, 960});
        backend->DrawText("8888", {270, 480}, size, kYellow, TextAlign::Center, TextVAlign::Middle, true);
        backend->PopClip();
        backend->FillRect({0, 400, 540, 20}, kGreen);  // over the text
        backend->EndFrame();
        const Image frame = Frame();
        int yellowLeft = 0, inkRight = 0;
        // Looks at the rows of the text box plus 2 above and below, so that ink just outside the
        // box is seen as well.
        for (int y = static_cast<int>(480 - box.y / 2) - 2; y < static_cast<int>(480 + box.y / 2) + 2; ++y)
            for (int x = 0; x < frame.Width(); ++x) {
                const Rgba8 p = frame.PixelAt(x, y);
                if (y >= 400 && y < 420) {
                    EXPECT_TRUE(Near(p, kGreen)) << size << " at " << x << "," << y;
                    continue;
                }
                // Neither the blue rectangle nor the clip reaches past x 269, so any red or green
                // there is text that escaped the clip.
                if (x >= 270 && (p.r > 8 || p.g > 8)) ++inkRight;
                // The low blue limit proves the order: had the half-transparent blue been drawn
                // after the text, blue would be near 128 and red only about half.
                if (x < 270 && p.r > 240 && p.g > 200 && p.b < 40) ++yellowLeft;
            }
        // Small glyphs have fewer fully covered pixels, hence the lower bound for size 17.3.
        EXPECT_GT(yellowLeft, size > 20 ? 100 : 20) << size;
        EXPECT_EQ(inkRight, 0) << size;
    }
}

TEST_F(HeadlessBackend, TextAlignmentMovesTheBox) {
    struct Case {
        TextAlign align;
        float expectedLeft; // where the ink starts, relative to the anchor, in text widths
    } cases[] = {{TextAlign::Left, 0.0f}, {TextAlign::Center, -0.5f}, {TextAlign::Right, -1.0f}};
    // An H begins with a vertical stem, so the first ink is close to the left edge of the box. The
    // tolerance of 6 below covers the small gap before it.
    const float width = backend->MeasureText("HHHH", 30, true).x;
    for (const Case& c : cases) {
        backend->BeginFrame({0, 0, 0});
        backend->DrawText("HHHH", {270, 100}, 30, kWhite, c.align, TextVAlign::Top, true);
        backend->EndFrame();
        const Image frame = Frame();
        // Stays -1 when no ink is found, which then fails the check. Otherwise the scan by columns
        // stops at the leftmost bright pixel.
        int left = -1;
        for (int x = 0; x < frame.Width() && left < 0; ++x)
            for (int y = 95; y < 140; ++y)
                if (frame.PixelAt(x, y).r > 128) {
                    left = x;
                    break;
                }
        // For a width of 80 the ink would start near 270, 230 and 190 for left, centre and right.
        EXPECT_NEAR(left, 270 + c.expectedLeft * width, 6) << static_cast<int>(c.align);
    }
}

TEST_F(HeadlessBackend, TextWithLineBreaksHasOneLinePerBreak) {
    const Vec2 one = backend->MeasureText("Wave", 20, false);
    const Vec2 two = backend->MeasureText("Wave\n12", 20, false);
    const Vec2 three = backend->MeasureText("Wave\n12\nnext", 20, false);
    // Heights add up per line with a few pixels of slack, as the line spacing need not be exactly
    // the height of a single line.
    EXPECT_NEAR(two.y, 2 * one.y, 3);
    EXPECT_NEAR(three.y, 3 * one.y, 4);
    EXPECT_NEAR(backend->MeasureText("", 20, false).y, one.y, 1) << "an empty text is one empty line";
    EXPECT_EQ(backend->MeasureText("", 20, false).x, 0);
}

TEST_F(HeadlessBackend, TextCacheRendersAStringOnceWhateverItsColour) {
    backend->BeginFrame({0, 0, 0});
    // The red part differs in every one of the 1000 draws. If colour were part of the cache key,
    // each draw would make an entry and a rendering of its own.
    for (int i = 0; i < 1000; ++i)
        backend->DrawText("Score 1234", {10, 10}, 24, {i / 1000.0f, 1, 1, 1}, TextAlign::Left, TextVAlign::Top, false);
    backend->EndFrame();
    EXPECT_EQ(backend->CachedTextCount(), 1u);
    EXPECT_EQ(backend->TextRasterisations(), 1u);
    // Measuring shares the drawn entry.
    backend->MeasureText("Score 1234", 24, false);
    // The same text, size and weight as drawn, so measuring finds the entry and the counter stays
    // at 1.
    EXPECT_EQ(backend->TextRasterisations(), 1u);
}

TEST(TextCacheBound, KeepsOnlyTheMostRecentlyUsedStrings) {
    SdlRenderOptions options;
    // A small limit, so that the 20 different strings below overflow it. With the oldest leaving
    // first, "12" to "19" are what remains.
    options.textCacheEntries = 8;
    auto backend = SdlRenderBackend::CreateHeadless({200, 200}, options);
    ASSERT_NE(backend, nullptr);
    backend->BeginFrame({0, 0, 0});
    for (int i = 0; i < 20; ++i)
        backend->DrawText(std::to_string(i), {0, 0}, 20, kWhite, TextAlign::Left, TextVAlign::Top, false);
    EXPECT_EQ(backend->CachedTextCount(), 8u);
    // Compared as a difference, because the 20 draws above have already raised the counter.
    const auto before = backend->TextRasterisations();
    // A hit adds nothing to the counter and evicts nothing.
    backend->DrawText("19", {0, 0}, 20, kWhite, TextAlign::Left, TextVAlign::Top, false); // recent: cached
    EXPECT_EQ(backend->TextRasterisations(), before);
    backend->DrawText("0", {0, 0}, 20, kWhite, TextAlign::Left, TextVAlign::Top, false); // evicted: again
    EXPECT_EQ(backend->TextRasterisations(), before + 1);
    backend->EndFrame();
}

TEST(TextCacheBound, NearbySizesShareOneRendering) {
    auto backend = SdlRenderBackend::CreateHeadless({200, 200});
    ASSERT_NE(backend, nullptr);
    backend->BeginFrame({0, 0, 0});
    // About fifteen sizes in steps of 0.1 share one rendering, so a text whose size changes
    // slightly from frame to frame is not rendered anew each time.
    for (float size = 60.0f; size < 61.5f; size += 0.1f)
        backend->DrawText("pulse", {0, 0}, size, kWhite, TextAlign::Left, TextVAlign::Top, false);
    backend->EndFrame();
    EXPECT_EQ(backend->TextRasterisations(), 1u);
}

TEST(MissingFont, LogsOnceAndDrawsNoText) {
    // The capture must exist before the backend is created, because the missing fonts are reported
    // during creation.
    engine::LogCapture log;
    SdlRenderOptions options;
    options.regularFont = "/nonexistent/NoSuchFont.ttf";
    options.boldFont = "/nonexistent/NoSuchFont-Bold.ttf";
    auto backend = SdlRenderBackend::CreateHeadless({100, 100}, options);
    // A missing font is no reason to fail: the backend is still created and can draw shapes.
    ASSERT_NE(backend, nullptr);
    EXPECT_FALSE(backend->HasFont());
    EXPECT_TRUE(log.Contains("no font could be opened"));
    // Drops the message from creation, so that the check for an empty log below covers just the
    // drawing and measuring.
    log.Clear();
    backend->BeginFrame({0, 0, 0});
    backend->DrawText("hello", {10, 10}, 20, kWhite, TextAlign::Left, TextVAlign::Top, false);
    backend->FillRect({0, 0, 5, 5}, kRed);
    backend->EndFrame();
    // Without a font even the line height is zero, unlike an empty text with a font, which is
    // still one line high.
    EXPECT_EQ(backend->MeasureText("hello", 20, false), (Vec2{0, 0}));
    EXPECT_TRUE(log.Lines().empty());
    Image frame;
    ASSERT_TRUE(backend->Capture(frame));
    // Shapes drawn in the same frame as the skipped text must still appear.
    EXPECT_TRUE(Near(frame.PixelAt(2, 2), kRed));
    EXPECT_TRUE(Near(frame.PixelAt(20, 20), {0, 0, 0}));
}

TEST(MissingFont, BoldFallsBackToRegular) {
    engine::LogCapture log;
    SdlRenderOptions options;
    // Only the bold path is replaced; the regular font keeps its default and stands in for it.
    options.boldFont = "/nonexistent/NoSuchFont-Bold.ttf";
    auto backend = SdlRenderBackend::CreateHeadless({100, 100}, options);
    ASSERT_NE(backend, nullptr);
    EXPECT_TRUE(log.Contains("NoSuchFont-Bold.ttf"));
    // Without the fallback this bold text would measure zero, as with no font at all.
    EXPECT_GT(backend->MeasureText("bold", 20, true).x, 10);
}

TEST_F(HeadlessBackend, ClipsNestAndPop) {
    backend->BeginFrame({0, 0, 0});
    backend->PushClip({100, 100, 200, 200});
    backend->PushClip({150, 50, 300, 100}); // intersects to 150..300 x 100..150
    backend->FillRect({0, 0, 540, 960}, kRed);
    backend->PopClip();
    // The pop must bring back the outer clip, not the inner one and not none. This circle is
    // inside the outer clip but below the inner one, which ends at y 150.
    backend->FillCircle({120, 250}, 10, kGreen);
    backend->PopClip();
    backend->FillRect({500, 900, 20, 20}, kBlue);
    backend->EndFrame();
    const Image frame = Frame();
    EXPECT_TRUE(Near(frame.PixelAt(200, 120), kRed));
    EXPECT_TRUE(Near(frame.PixelAt(120, 120), {0, 0, 0}));  // outside the inner clip
    EXPECT_TRUE(Near(frame.PixelAt(320, 120), {0, 0, 0}));  // outside the outer clip
    EXPECT_TRUE(Near(frame.PixelAt(120, 250), kGreen));     // outer clip only
    EXPECT_TRUE(Near(frame.PixelAt(510, 910), kBlue));      // no clip
}

TEST_F(HeadlessBackend, UnbalancedClipsAreReportedAndRepaired) {
    engine::LogCapture log;
    backend->BeginFrame({0, 0, 0});
    // There is nothing to pop here; the call has to be logged and leave the clip state usable.
    backend->PopClip();
    // Left open on purpose. If it survived EndFrame, the next frame's full rectangle would be cut
    // to 10x10 and pixel (300, 300) would stay black.
    backend->PushClip({0, 0, 10, 10});
    backend->EndFrame();
    backend->BeginFrame({0, 0, 0});
    backend->FillRect({0, 0, 540, 960}, kRed);
    backend->EndFrame();
    EXPECT_TRUE(log.Contains("PopClip"));
    EXPECT_TRUE(Near(Frame().PixelAt(300, 300), kRed));
}

TEST_F(HeadlessBackend, EmptyClipHidesEverything) {
    backend->BeginFrame({0, 0, 0});
    // A clip of zero width must hide all drawing and not be mistaken for no clip. The pixel
    // checked below is the clip's own corner and the text's anchor.
    backend->PushClip({10, 10, 0, 50});
    backend->FillRect({0, 0, 540, 960}, kRed);
    backend->DrawText("hidden", {10, 10}, 20, kWhite, TextAlign::Left, TextVAlign::Top, false);
    backend->PopClip();
    backend->EndFrame();
    EXPECT_TRUE(Near(Frame().PixelAt(10, 10), {0, 0, 0}));
}

TEST_F(HeadlessBackend, DrawingOutsideAFrameIsIgnoredWithOneWarning) {
    backend->BeginFrame(kBackground);
    backend->EndFrame();
    // Started after the finished frame, so it counts what the two stray calls log and nothing
    // earlier.
    engine::LogCapture log;
    backend->FillRect({0, 0, 540, 960}, kRed);
    backend->FillCircle({10, 10}, 5, kRed);
    // Two ignored calls but one warning, so a misplaced drawing loop does not flood the log.
    EXPECT_EQ(log.Count("outside BeginFrame"), 1);
    EXPECT_TRUE(Near(Frame().PixelAt(10, 10), kBackground));
}

TEST_F(HeadlessBackend, OffscreenPassRendersAtItsOwnSizeAndLeavesTheFrameAlone) {
    backend->BeginFrame(kBackground);
    backend->FillRect({0, 0, 20, 20}, kRed);
    Image offscreen;
    // Begun while the frame is still open: the drawing target and the reported size switch to
    // 64x32 until EndOffscreen.
    ASSERT_TRUE(backend->BeginOffscreen({64, 32}, kBlue));
    EXPECT_EQ(backend->Size(), (IVec2{64, 32}));
    backend->FillCircle({32, 16}, 8, kGreen);
    // Hands over the pixels and returns to the frame, so the yellow rectangle that follows lands
    // in the frame again.
    ASSERT_TRUE(backend->EndOffscreen(offscreen));
    EXPECT_EQ(backend->Size(), (IVec2{540, 960}));
    backend->FillRect({30, 0, 10, 10}, kYellow);
    backend->EndFrame();

    ASSERT_EQ(offscreen.Width(), 64);
    ASSERT_EQ(offscreen.Height(), 32);
    EXPECT_TRUE(Near(offscreen.PixelAt(32, 16), kGreen));
    EXPECT_TRUE(Near(offscreen.PixelAt(2, 2), kBlue));
    const Image frame = Frame();
    // Drawn before the off-screen pass, so this shows that the pass neither cleared nor lost the
    // frame so far.
    EXPECT_TRUE(Near(frame.PixelAt(5, 5), kRed));
    EXPECT_TRUE(Near(frame.PixelAt(35, 5), kYellow));
    // The green circle's centre in the off-screen image; here it lies outside both rectangles and
    // would be green or blue if the pass had leaked.
    EXPECT_TRUE(Near(frame.PixelAt(32, 16), kBackground));
}

TEST_F(HeadlessBackend, OffscreenRejectsBadUse) {
    engine::LogCapture log;
    Image out;
    // Ending a pass that was never begun is refused and leaves no state behind that would block
    // the ones below.
    EXPECT_FALSE(backend->EndOffscreen(out));
    EXPECT_FALSE(backend->BeginOffscreen({0, 10}, kBlue));
    EXPECT_FALSE(backend->BeginOffscreen({100000, 10}, kBlue));
    ASSERT_TRUE(backend->BeginOffscreen({8, 4}, kBlue));
    // Passes do not nest. The refusal must leave the first pass open, as the EndOffscreen after it
    // still has to succeed.
    EXPECT_FALSE(backend->BeginOffscreen({8, 4}, kBlue));
    EXPECT_TRUE(backend->EndOffscreen(out));
    // 8 * 4 = 32 pixels: the size of the accepted pass, not of a refused one.
    EXPECT_EQ(out.Width() * out.Height(), 32);
    // Four calls above are refused, and each has to leave at least one line in the log.
    EXPECT_GE(log.Lines().size(), 4u);
}

TEST_F(HeadlessBackend, ImageIsDrawnTintedAndReuploadedWhenItChanges) {
    Image picture(4, 4, kWhite);
    backend->BeginFrame({0, 0, 0});
    // The tint multiplies the picture's colour: white times red is red.
    backend->DrawImage(picture, {100, 100, 40, 40}, {1, 0, 0, 1});
    backend->EndFrame();
    EXPECT_TRUE(Near(Frame().PixelAt(120, 120), kRed));
    EXPECT_TRUE(Near(Frame().PixelAt(145, 120), {0, 0, 0}));

    // Same object and same size but new pixels. The cached texture must notice the change, or the
    // next frame would show the old white.
    picture.Fill(kGreen);
    backend->BeginFrame({0, 0, 0});
    backend->DrawImage(picture, {100, 100, 40, 40}, kWhite);
    backend->EndFrame();
    EXPECT_TRUE(Near(Frame().PixelAt(120, 120), kGreen));
    // The new upload replaces the old texture instead of adding a second entry.
    EXPECT_EQ(backend->CachedImageCount(), 1u);
}

TEST_F(HeadlessBackend, ReplacedImageAtTheSameAddressIsNotConfusedWithTheOld) {
    // Raw storage puts both images at exactly the same address, which two ordinary objects would
    // do only by chance.
    alignas(Image) unsigned char storage[sizeof(Image)];
    Image* first = new (storage) Image(2, 2, kRed);
    backend->BeginFrame({0, 0, 0});
    backend->DrawImage(*first, {0, 0, 10, 10}, kWhite);
    backend->EndFrame();
    first->~Image();
    // Size and address equal the first image's, so a cache that compared just these would draw the
    // old red.
    Image* second = new (storage) Image(2, 2, kBlue); // same storage, new picture
    backend->BeginFrame({0, 0, 0});
    backend->DrawImage(*second, {0, 0, 10, 10}, kWhite);
    backend->EndFrame();
    EXPECT_TRUE(Near(Frame().PixelAt(5, 5), kBlue));
    // Images made by placement new are not destroyed automatically, so each one is ended by hand.
    second->~Image();
}

TEST_F(HeadlessBackend, IdleImageTexturesAreReleased) {
    {
        // The inner scope destroys the image after its frame, yet its texture is still counted
        // below: the cache does not drop it at once.
        Image temporary(2, 2, kRed);
        backend->BeginFrame({0, 0, 0});
        backend->DrawImage(temporary, {0, 0, 10, 10}, kWhite);
        backend->EndFrame();
    }
    EXPECT_EQ(backend->CachedImageCount(), 1u);
    // Idle textures leave by the passing of frames, so empty frames are enough. 400 must be at
    // least as many as the cache waits.
    for (int i = 0; i < 400; ++i) {
        backend->BeginFrame({0, 0, 0});
        backend->EndFrame();
    }
    EXPECT_EQ(backend->CachedImageCount(), 0u);
}

TEST_F(HeadlessBackend, NonsenseGeometryDrawsNothingAndDoesNotCrash) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // One NaN coordinate makes the whole shape unusable, even though the other two points are
    // valid.
    const Vec2 bad[] = {{nan, 0}, {10, 10}, {20, 20}};
    // Three equal points have no area and no direction, so dividing by the length of a side would
    // mean dividing by zero.
    const Vec2 same[] = {{10, 10}, {10, 10}, {10, 10}};
    backend->BeginFrame({0, 0, 0});
    backend->FillRect({nan, 0, 10, 10}, kRed);
    backend->FillRect({0, 0, inf, 10}, kRed);
    backend->FillRect({0, 0, -10, 10}, kRed);
    backend->FillRoundedRect({0, 0, 10, 10}, nan, kRed);
    backend->FillRoundedRect({0, 0, 10, 10}, -5, kRed);
    backend->FillCircle({0, 0}, -1, kRed);
    backend->FillCircle({inf, 0}, 5, kRed);
    // A stroke of zero width has nothing to fill. Its centre (50, 50) is one of the pixels checked
    // at the end.
    backend->StrokeCircle({50, 50}, 5, 0, kRed);
    backend->FillConvexPolygon(bad, 3, kRed);
    backend->FillConvexPolygon(same, 3, kRed);
    backend->FillConvexPolygon(nullptr, 3, kRed);
    backend->DrawPolyline(bad, 3, 4, kRed);
    backend->DrawPolyline(same, 3, 4, kRed);
    backend->DrawPolyline(same, 1, 4, kRed);
    backend->DrawText("x", {nan, 0}, 20, kRed, TextAlign::Left, TextVAlign::Top, false);
    backend->DrawText("x", {0, 0}, -3, kRed, TextAlign::Left, TextVAlign::Top, false);
    // The explicit length keeps the zero byte inside the text; a plain literal would end after
    // "a".
    backend->DrawText(std::string_view("a\0b", 3), {0, 0}, 20, kRed, TextAlign::Left, TextVAlign::Top, false);
    // The bytes FF and FE never occur in valid UTF-8, so the text cannot be decoded as it stands.
    backend->DrawText("\xff\xfe broken utf8", {0, 0}, 20, kRed, TextAlign::Left, TextVAlign::Top, false);
    // A default-made image, passed as a temporary that is gone after the call.
    backend->DrawImage(Image{}, {0, 0, 10, 10}, kWhite);
    backend->EndFrame();
    const Image frame = Frame();
    EXPECT_TRUE(Near(frame.PixelAt(50, 50), {0, 0, 0}));
    EXPECT_TRUE(Near(frame.PixelAt(200, 200), {0, 0, 0}));
}

TEST_F(HeadlessBackend, PolylineJoinsStaySolidAtSharpTurns) {
    const Vec2 zigzag[] = {{100, 100}, {300, 100}, {120, 160}, {300, 220}};
    backend->BeginFrame({0, 0, 0});
    backend->DrawPolyline(zigzag, 4, 10, kWhite);
    backend->EndFrame();
    const Image frame = Frame();
    // The outside of each sharp turn is covered by the round join.
    EXPECT_TRUE(Near(frame.PixelAt(302, 100), kWhite, 40));
    EXPECT_TRUE(Near(frame.PixelAt(118, 160), kWhite, 40));
    EXPECT_TRUE(Near(frame.PixelAt(200, 100), kWhite));
    // The second stretch passes x 200 at about y 133.3, some 6.3 pixels from this point and more
    // than the half width of 5, so the join must not fill the space between the lines.
    EXPECT_TRUE(Near(frame.PixelAt(200, 140), {0, 0, 0}));
}

TEST(HeadlessCreation, RejectsUnusableSizes) {
    engine::LogCapture log;
    // Zero, negative and too large sizes all give a null pointer and one log line each, which
    // makes the 3 counted at the end.
    EXPECT_EQ(SdlRenderBackend::CreateHeadless({0, 100}), nullptr);
    EXPECT_EQ(SdlRenderBackend::CreateHeadless({100, -1}), nullptr);
    EXPECT_EQ(SdlRenderBackend::CreateHeadless({20000, 100}), nullptr);
    EXPECT_EQ(log.Count("headless size"), 3);
}

} // namespace
} // namespace bulwark::platform
