/*
 * Checks what the UI asks of its renderer: drawing order, clipping, and the sizes and colours that
 * reach each call. A test builds widgets on the fixture's canvas, runs a frame through DrawnOps,
 * and then looks up single calls with Find or by index. Most sizes are halved on the way, because
 * the recording backend reports a 540 x 960 window for a 1080 x 1920 canvas. The later tests cover
 * labels that are cut, shrunk or sized as a group to fit their rectangles.
 */
#include "engine/Image.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "tests/engine/ui/RecordingBackend.h"
#include "tests/engine/ui/UIFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace bulwark::engine;
using bulwark::test::RecordingBackend;

namespace {

class UIRenderTest : public bulwark::test::UIFixture {
protected:
    void SetUp() override {
        // The base goes first, since it creates the canvas and sets a full-size window; the
        // backend's size then decides the scale at which frames are drawn.
        UIFixture::SetUp();
        backend.size = {540, 960};
        ui.SetBackend(&backend);
    }
    // Runs one frame and returns the drawing ops as "op" or "op:text".
    std::vector<std::string> DrawnOps() {
        // Emptied here as well, so a frame that never begins drawing cannot pass off the previous
        // calls as its own.
        backend.calls.clear();
        Frame();
        std::vector<std::string> ops;
        for (const auto& c : backend.calls) ops.push_back(c.text.empty() ? c.op : c.op + ":" + c.text);
        return ops;
    }
    // Gives the first call whose operation and text both match exactly, or null. The pointer
    // refers into the recorded list, so it holds only until the next frame is drawn.
    const RecordingBackend::Call* Find(const std::string& op, const std::string& text = {}) const {
        for (const auto& c : backend.calls)
            if (c.op == op && c.text == text) return &c;
        return nullptr;
    }
    RecordingBackend backend;
};

// A canvas is drawn as one block between its own clip push and pop. Within it a parent comes
// before its children and siblings follow the order they were made in; an inactive widget is left
// out.
TEST_F(UIRenderTest, CanvasesDrawBySortingOrderAndTreesParentsFirst) {
    GameObject& top = MakeCanvas("top", 5);
    Widget("badge", &top, {0, 0}, {50, 50}).gameObject().AddComponent<UIImage>().shape = ImageShape::Circle;
    RectTransform& panel = Widget("panel", nullptr, {0, 0}, {800, 600});
    UIImage& bg = panel.gameObject().AddComponent<UIImage>();
    bg.shape = ImageShape::RoundedRect;
    bg.cornerRadius = 40;
    Widget("title", &panel.gameObject(), {0, 200}, {600, 100}).gameObject().AddComponent<UIText>().SetText("Paused");
    Widget("hidden", &panel.gameObject(), {0, 0}, {10, 10}).gameObject().AddComponent<UIText>().SetText("no");
    panel.gameObject().FindChild("hidden")->SetActive(false);
    Widget("ok", &panel.gameObject(), {0, -200}, {300, 100}).gameObject().AddComponent<UIText>().SetText("OK");

    EXPECT_EQ(DrawnOps(), (std::vector<std::string>{"push", "rounded", "text:Paused", "text:OK", "pop", "push",
                                                    "circle", "pop"}));
    EXPECT_FLOAT_EQ(Find("rounded")->size, 20) << "corner radius scales with the canvas";
    // A circle 50 units across is 25 pixels at half scale, so its radius is 12.5.
    EXPECT_FLOAT_EQ(Find("circle")->size, 12.5f);
    EXPECT_FLOAT_EQ(Find("text", "Paused")->size, 20) << "font size 40 at half scale";
    // Centred text is anchored at its rectangle's centre.
    EXPECT_FLOAT_EQ(Find("text", "OK")->rect.x, 270);
    // The label is 200 units below the centre; y points down on the screen, so it is 100 pixels
    // further down than 480.
    EXPECT_FLOAT_EQ(Find("text", "OK")->rect.y, 480 + 100);

    // Below the fixture canvas's order of 0, so this one now comes first. Index 0 is its clip push
    // and index 1 its circle.
    top.GetComponent<Canvas>()->sortingOrder = -1;
    EXPECT_EQ(DrawnOps().at(1), "circle") << "a lower sorting order draws first";
}

TEST_F(UIRenderTest, GroupAlphaTintAndScaleReachTheDrawCalls) {
    RectTransform& panel = Widget("panel", nullptr, {0, 0}, {400, 400});
    panel.gameObject().AddComponent<CanvasGroup>().alpha = 0.5f;
    UIImage& img = Widget("img", &panel.gameObject(), {0, 0}, {100, 100}).gameObject().AddComponent<UIImage>();
    img.color = Color(1, 0, 0, 0.8f);
    UIText& label = Widget("label", &panel.gameObject(), {0, 0}, {100, 100}).gameObject().AddComponent<UIText>();
    label.SetText("7");
    label.fontSize = 30;
    label.transform().SetLocalScale({2, 2, 1});
    DrawnOps();
    // The image's own alpha times its group's: 0.8 x 0.5.
    EXPECT_FLOAT_EQ(Find("rect")->color.a, 0.4f);
    EXPECT_FLOAT_EQ(Find("text", "7")->size, 30) << "30 units x 0.5 canvas x 2 local scale";
    EXPECT_FLOAT_EQ(Find("text", "7")->color.a, 0.5f);

    // Only the canvas's own clip pair is left: the image and the label are not sent even as
    // transparent draws.
    panel.gameObject().GetComponent<CanvasGroup>()->alpha = 0;
    EXPECT_EQ(DrawnOps(), (std::vector<std::string>{"push", "pop"})) << "a fully faded subtree draws nothing";
}

TEST_F(UIRenderTest, ScrollViewClipsItsContentAndImagesDrawTheirPictures) {
    RectTransform& vp = Widget("viewport", nullptr, {0, 0}, {600, 400});
    vp.gameObject().AddComponent<ScrollView>();
    // 300 units wide, so it is drawn 150 pixels wide; the viewport's 600 x 400 becomes a clip of
    // 300 x 200.
    RectTransform& shot = Widget("shot", &vp.gameObject(), {0, 0}, {300, 300});
    auto picture = std::make_shared<Image>(4, 4, Color(0, 1, 0, 1));
    shot.gameObject().AddComponent<RawImage>().SetTexture(picture);
    // Its top edge is 1850 units below the centre while the viewport ends at 200, so it can be
    // dropped before drawing.
    Widget("far", &vp.gameObject(), {0, -2000}, {300, 300}).gameObject().AddComponent<UIImage>();
    DrawnOps();
    ASSERT_EQ(backend.calls.size(), 5u);  // canvas clip, viewport clip, image, pop, pop
    EXPECT_EQ(backend.calls[1].op, "push");
    const RectF clip = backend.calls[1].rect;
    EXPECT_FLOAT_EQ(clip.w, 300);
    EXPECT_FLOAT_EQ(clip.h, 200);
    EXPECT_EQ(backend.calls[2].op, "image") << "the item far outside the viewport is skipped";
    EXPECT_FLOAT_EQ(backend.calls[2].rect.w, 150);
}

TEST_F(UIRenderTest, LandscapeWindowClipsTheUIToTheLetterbox) {
    // Changing the backend's size is enough: the next frame picks it up without a call to
    // SetScreenSize.
    backend.size = {1920, 1080};
    RectTransform& bar = RectTransform::Create(t.world, "bar", canvasObject);
    bar.Stretch();
    bar.gameObject().AddComponent<UIImage>();
    DrawnOps();
    ASSERT_EQ(backend.calls.size(), 3u);
    // The canvas's clip is pushed first and matches the letterboxed canvas, 1080 x 0.5625 = 607.5
    // wide, not the whole window.
    const RectF clip = backend.calls[0].rect;
    EXPECT_FLOAT_EQ(clip.x, 656.25f);
    EXPECT_FLOAT_EQ(clip.w, 607.5f);
    EXPECT_FLOAT_EQ(clip.h, 1080);
    EXPECT_FLOAT_EQ(backend.calls[1].rect.w, 607.5f);
}

// The system is added after the canvas exists, so it has to find canvases already in the world
// rather than only those created later. The three calls are the clip push, the image and the pop.
TEST(UISystemScanTest, CanvasBuiltBeforeTheSystemIsStillDrawnAndHit) {
    bulwark::test::TestWorld t;
    GameObject& c = t.world.CreateObject("canvas");
    c.AddComponent<Canvas>();
    RectTransform& w = RectTransform::Create(t.world, "w", &c);
    w.SetSizeDelta({100, 100});
    w.gameObject().AddComponent<UIImage>();
    RecordingBackend backend;
    UISystem& ui = t.world.AddSystem<UISystem>(&backend);
    t.Frames(1);
    EXPECT_EQ(backend.calls.size(), 3u);
    // The centre of a 1080 x 1920 window, where the widget sits.
    EXPECT_TRUE(ui.IsPointerOverUI({540, 960}));
}

} // namespace

// Text from a feed or a database once ran past the card and the screen: an ellipsized
// label shows its first line, cut with "…" to its rectangle's width (200 pixels here;
// the recording backend measures half the height, 10 pixels, a byte).
TEST_F(UIRenderTest, EllipsizedTextStaysInsideItsRectangle) {
    // "é" and "…" as UTF-8 bytes, two and three long. The width rule counts bytes, so 20 bytes
    // fill the 200 pixels: 20 letters stay whole, while 21 are cut to 17 plus the three of the
    // ellipsis. With "é" only 8 fit in those 17 bytes, since a character must not be split. "two"
    // gets its ellipsis because a second line was dropped, though the first one fits.
    const std::string e = "\xC3\xA9", dots = "\xE2\x80\xA6";
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"fits", "fits"},
        {std::string(20, 'x'), std::string(20, 'x')},
        {std::string(21, 'x'), std::string(17, 'x') + dots},
        {std::string(200'000, 'n'), std::string(17, 'n') + dots},
        {"two\nlines", "two" + dots},
        {[&] { std::string s; for (int i = 0; i < 50; ++i) s += e; return s; }(),
         [&] { std::string s; for (int i = 0; i < 8; ++i) s += e; return s + dots; }()},
    };
    RectTransform& rect = Widget("label", nullptr, {0, 0}, {400, 60});
    auto& label = rect.gameObject().AddComponent<UIText>();
    label.fontSize = 40;
    label.ellipsize = true;
    // One label serves all rows, so each new text must replace what was cut for the one before.
    for (const Case& c : cases) {
        label.SetText(c.text);
        DrawnOps();
        ASSERT_NE(Find("text", c.shown), nullptr) << c.shown;
    }
    label.ellipsize = false;
    label.SetText(std::string(21, 'x'));
    DrawnOps();
    EXPECT_NE(Find("text", std::string(21, 'x')), nullptr) << "only labels that ask are cut";
}

// Captions once touched their buttons' edges: a label that shrinks to fit keeps its size
// while it fits and is drawn just small enough otherwise (same measure as above).
TEST_F(UIRenderTest, AShrinkingLabelIsDrawnSmallerOnlyWhenItWouldPassItsRectangle) {
    // 400 units are 200 pixels, and font size 40 is drawn 20 pixels high.
    RectTransform& rect = Widget("caption", nullptr, {0, 0}, {400, 60});
    auto& label = rect.gameObject().AddComponent<UIText>();
    label.fontSize = 40;
    label.shrinkToFit = true;
    const struct {
        std::size_t bytes;
        float minHeight, maxHeight;
    } cases[] = {{10, 20, 20}, {20, 20, 20}, {40, 9.5f, 10}, {400, 0.95f, 1}};
    // At 20 pixels high, 20 bytes are exactly 200 wide and keep their size; 40 bytes would be 400
    // wide and must come down to 10. The lower bounds let the fit end up to 5% under the largest
    // possible size, but never over it.
    for (const auto& c : cases) {
        label.SetText(std::string(c.bytes, 'x'));
        DrawnOps();
        const RecordingBackend::Call* drawn = Find("text", label.text());
        ASSERT_NE(drawn, nullptr) << c.bytes;
        EXPECT_GE(drawn->size, c.minHeight) << c.bytes;
        EXPECT_LE(drawn->size, c.maxHeight) << c.bytes;
        EXPECT_LE(static_cast<float>(c.bytes) * drawn->size / 2, 200.0f) << c.bytes << " bytes stay inside";
    }
}

// One row's captions were drawn at different sizes ("E-mail" larger than "Copy text"):
// texts of one size group are drawn at the smallest fit among the group's shown members,
// whichever is drawn first; a hidden member and a text outside the group keep their own.
TEST_F(UIRenderTest, TextsOfOneSizeGroupAreDrawnAtTheSmallestFitAmongThem) {
    auto group = std::make_shared<UITextSizeGroup>();
    // The text repeats the first letter of the name, so the letters must differ for Find to tell
    // the labels apart.
    const auto add = [&](const char* name, std::size_t bytes, float x, bool joins) -> UIText& {
        auto& label = Widget(name, nullptr, {x, 0}, {400, 60}).gameObject().AddComponent<UIText>();
        label.fontSize = 40;
        label.shrinkToFit = true;
        label.SetText(std::string(bytes, name[0]));
        if (joins) label.JoinSizeGroup(group);
        return label;
    };
    UIText& shortOne = add("a", 10, -300, true);  // drawn first, fits at 20 px on its own
    UIText& longOne = add("b", 40, 0, true);      // fits at 10 px
    // Its 400 bytes would fit only at 1 pixel, so if a hidden member counted, the whole group
    // would shrink to that.
    UIText& hidden = add("c", 400, 300, true);
    UIText& apart = add("d", 10, 300, false);
    hidden.gameObject().SetActive(false);
    DrawnOps();
    const auto drawnSize = [&](const UIText& t) {
        // A label that was not drawn gives -1, which fails the checks below instead of passing
        // unnoticed.
        const RecordingBackend::Call* c = Find("text", t.text());
        return c ? c->size : -1.0f;
    };
    // The short label is drawn before the long one and still has to use the long one's 10 pixels,
    // so the group's size must be known before its first member is drawn.
    for (const UIText* t : {&shortOne, &longOne}) {
        EXPECT_GE(drawnSize(*t), 9.5f) << t->text();
        EXPECT_LE(drawnSize(*t), 10.0f) << t->text();
    }
    EXPECT_EQ(drawnSize(apart), 20.0f);

    // The group follows a caption that changes, and lets go of one that leaves it.
    longOne.SetText(std::string(20, 'b'));
    DrawnOps();
    // The other member now has 20 bytes, which fit at 20 pixels, so the group grows back.
    EXPECT_EQ(drawnSize(shortOne), 20.0f);
    longOne.SetText(std::string(80, 'b'));
    // 80 bytes fit only at 5 pixels. Having left the group, the label shrinks alone and no longer
    // holds the short one down.
    longOne.JoinSizeGroup(nullptr);
    DrawnOps();
    EXPECT_EQ(drawnSize(shortOne), 20.0f);
    EXPECT_LE(drawnSize(longOne), 5.0f);
}
