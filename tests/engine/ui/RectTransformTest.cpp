/*
 * Checks how a RectTransform turns anchors, pivot, size and position into a layout rectangle in
 * canvas units, and how the canvas maps that to window pixels. Layout has y pointing up from the
 * canvas's bottom-left corner, while the screen has y pointing down from the window's top-left.
 * The expected values are worked out for a 1080 x 1920 canvas, which the fixture first shows at
 * one pixel a unit. Local scale affects the drawn rectangle but not the layout.
 */
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/ui/UIFixture.h"

#include <gtest/gtest.h>

using namespace bulwark::engine;

namespace {

// Compares with a small tolerance because the values come out of float arithmetic; the label names
// the failing table row.
void ExpectRect(RectF got, RectF want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.w, want.w, 1e-3) << what;
    EXPECT_NEAR(got.h, want.h, 1e-3) << what;
}

class RectTransformTest : public bulwark::test::UIFixture {};

// The size is the anchor span plus sizeDelta, and the pivot lands at its share of the anchor span
// plus anchoredPosition. For "top-right corner" the anchor is (740, 1060), the pivot (730, 1040),
// and taking off the full 100 x 50 gives (630, 990). For "stretch with margins" the span 400 x 200
// shrinks by 40 and 20 to 360 x 180, still centred.
TEST_F(RectTransformTest, AnchorsPivotsAndStretchPlaceTheRectInItsParent) {
    // Parent: 400 x 200 centred on the canvas, so its rect is (340, 860, 400, 200).
    RectTransform& frame = Widget("frame", nullptr, {0, 0}, {400, 200});
    ExpectRect(frame.Rect(), {340, 860, 400, 200}, "parent");
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        RectF want;
    };
    const Case cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 50}, {0, 0}, {490, 935, 100, 50}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, {350, 880, 100, 50}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -20}, {630, 990, 100, 50}},
        {"stretch fills", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {340, 860, 400, 200}},
        {"stretch with margins", {0, 0}, {1, 1}, {.5f, .5f}, {-40, -20}, {0, 0}, {360, 870, 360, 180}},
        {"top bar", {0, 1}, {1, 1}, {.5f, 1}, {0, 60}, {0, 0}, {340, 1000, 400, 60}},
        {"off-centre pivot", {.5f, .5f}, {.5f, .5f}, {1, 0}, {100, 50}, {0, 0}, {440, 960, 100, 50}},
        {"stretch with offset", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {25, -5}, {365, 855, 400, 200}},
    };
    for (const Case& c : cases) {
        RectTransform& rt = Widget(c.what, &frame.gameObject(), c.anchoredPosition, c.sizeDelta);
        // Position and size were already set by Widget, so the rows also rely on the anchor and
        // pivot setters leaving both values as they are.
        rt.SetAnchors(c.anchorMin, c.anchorMax);
        rt.SetPivot(c.pivot);
        ExpectRect(rt.Rect(), c.want, c.what);
        // At 1080 x 1920 a canvas unit is a pixel, with y flipped.
        ExpectRect(rt.ScreenRect(), {c.want.x, 1920 - c.want.y - c.want.h, c.want.w, c.want.h}, c.what);
    }
}

TEST_F(RectTransformTest, AnchoredPositionSlidesAFullScreenPanelAndItsChildrenOffScreen) {
    // Half the canvas size, so one canvas unit is half a pixel. The offsets below are in units and
    // the expected rectangles in pixels: -1080 units to the left is -540 pixels.
    ui.SetScreenSize({540, 960});
    RectTransform& panel = RectTransform::Create(t.world, "panel", canvasObject);
    panel.Stretch();
    RectTransform& button = Widget("button", &panel.gameObject(), {0, -300}, {300, 120});
    // The size is in canvas units and so does not shrink with the window.
    EXPECT_EQ(panel.size(), Vec2(1080, 1920));
    const RectF buttonShown = button.ScreenRect();

    struct Case {
        const char* side;
        // In canvas units with y up, so a positive y moves the panel towards smaller screen y:
        // 1920 gives -960.
        Vec2 offset;
        RectF panelScreen;
    };
    const Case cases[] = {
        {"left", {-1080, 0}, {-540, 0, 540, 960}},
        {"right", {1080, 0}, {540, 0, 540, 960}},
        {"up", {0, 1920}, {0, -960, 540, 960}},
        {"down", {0, -1920}, {0, 960, 540, 960}},
        {"centre", {0, 0}, {0, 0, 540, 960}},
    };
    for (const Case& c : cases) {
        panel.SetAnchoredPosition(c.offset);
        ExpectRect(panel.ScreenRect(), c.panelScreen, c.side);
        EXPECT_EQ(panel.size(), Vec2(1080, 1920)) << "sliding never resizes";
        const RectF b = button.ScreenRect();
        // The resting panel starts at (0, 0), so its expected position is also the distance slid,
        // and the child must have moved by exactly that much.
        EXPECT_NEAR(b.x - buttonShown.x, c.panelScreen.x, 1e-3) << c.side;
        EXPECT_NEAR(b.y - buttonShown.y, c.panelScreen.y, 1e-3) << c.side;
    }
}

// The scale is the smaller of the two window-to-canvas ratios. For 1920 x 1080 these are 1.78 and
// 0.5625, so the canvas becomes 607.5 pixels wide and leaves (1920 - 607.5) / 2 = 656.25 on either
// side.
TEST_F(RectTransformTest, CanvasScalesUniformlyAndLetterboxesOtherWindowShapes) {
    RectTransform& square = Widget("square", nullptr, {0, 0}, {200, 200});
    RectTransform& corner = Widget("corner", nullptr, {0, 0}, {100, 100});
    // Anchor and pivot both at the top left, so this widget shows where the canvas's own corner
    // lands, bars included.
    corner.SetAnchors({0, 1}, {0, 1});
    corner.SetPivot({0, 1});
    const Canvas& canvas = *canvasObject->GetComponent<Canvas>();
    struct Case {
        IVec2 window;
        float scale;
        RectF canvasOnScreen;
    };
    const Case cases[] = {
        {{1080, 1920}, 1.0f, {0, 0, 1080, 1920}},
        {{540, 960}, 0.5f, {0, 0, 540, 960}},
        {{1920, 1080}, 0.5625f, {656.25f, 0, 607.5f, 1080}},  // landscape: bars left and right
        {{1080, 2400}, 1.0f, {0, 240, 1080, 1920}},           // tall phone: bars above and below
    };
    for (const Case& c : cases) {
        // The widgets are built once and the window changes under them, so their screen rectangles
        // must follow the new size without being set up again.
        ui.SetScreenSize(c.window);
        const std::string what = std::to_string(c.window.x) + "x" + std::to_string(c.window.y);
        EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-5) << what;
        ExpectRect(canvas.ScreenRect(), c.canvasOnScreen, what.c_str());
        const RectF s = square.ScreenRect();
        EXPECT_NEAR(s.w, 200 * c.scale, 1e-3) << what;
        EXPECT_NEAR(s.h, s.w, 1e-3) << what << ": a square stays square";
        // The bars are equal on both sides, so a centred widget stays at the centre of the window.
        EXPECT_NEAR(s.x + s.w / 2, c.window.x / 2.0f, 1e-3) << what;
        EXPECT_NEAR(s.y + s.h / 2, c.window.y / 2.0f, 1e-3) << what;
        const RectF k = corner.ScreenRect();
        EXPECT_NEAR(k.x, c.canvasOnScreen.x, 1e-3) << what;
        EXPECT_NEAR(k.y, c.canvasOnScreen.y, 1e-3) << what;
        // Round trip of a window point through canvas units.
        const Vec2 p = canvas.ScreenToCanvas(canvas.CanvasToScreen(Vec2(123, 456)));
        EXPECT_NEAR(p.x, 123, 1e-2) << what;
        EXPECT_NEAR(p.y, 456, 1e-2) << what;
    }
}

TEST_F(RectTransformTest, LocalScaleScalesTheDrawnRectAndChildrenAroundThePivot) {
    RectTransform& parent = Widget("parent", nullptr, {0, 0}, {400, 200});
    RectTransform& child = Widget("child", &parent.gameObject(), {100, 0}, {100, 50});
    parent.transform().SetLocalScale({2, 2, 1});
    // The layout rectangles stay what they would be at scale 1, so a scaled parent does not shift
    // or resize its children's layout.
    ExpectRect(parent.Rect(), {340, 860, 400, 200}, "layout ignores scale");
    ExpectRect(child.Rect(), {590, 935, 100, 50}, "child layout ignores scale");
    // Drawn around the parent's pivot (540, 960): doubled, and the child's offset too.
    ExpectRect(parent.ScreenRect(), {140, 1920 - 1160, 800, 400}, "parent drawn");
    // The child's pivot is 100 units right of the parent's; doubled, it lies at 540 + 200 = 740.
    // Its width doubles to 200 around that point, so the left edge is at 640.
    ExpectRect(child.ScreenRect(), {640, 1920 - 1010, 200, 100}, "child drawn");
    // A punch on the child alone, around its own pivot (640, 960).
    parent.transform().SetLocalScale({1, 1, 1});
    // The parent is back at scale 1, so only the child's own factor counts: 100 x 50 becomes 120 x
    // 60 around (640, 960).
    child.transform().SetLocalScale({1.2f, 1.2f, 1});
    ExpectRect(child.ScreenRect(), {580, 1920 - 990, 120, 60}, "child punched");
}

} // namespace
