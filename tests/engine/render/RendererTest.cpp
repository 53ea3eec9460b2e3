// The world renderer: what it sends to the backend, in which order, and what a small
// scene looks like in the headless backend's pixels.
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/TextLabel.h"
#include "platform/SdlRenderBackend.h"
#include "tests/TestWorld.h"
#include "tests/engine/render/DrawRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace bulwark::engine {
namespace {

using test::DrawRecorder;
using test::TestWorld;

constexpr Color kRed = Color::FromRGB(0xFF0000);
constexpr Color kGreen = Color::FromRGB(0x00FF00);
constexpr Color kBlue = Color::FromRGB(0x0000FF);
constexpr Color kYellow = Color::FromRGB(0xFFFF00);
constexpr Color kWhite = Color::FromRGB(0xFFFFFF);
constexpr Color kBackground = Color::FromRGB(0x203040);
constexpr Color kBars = Color::FromRGB(0x000000);

::testing::AssertionResult Near(Rgba8 actual, Color expected, int tolerance = 3) {
    // Alpha is left out of the comparison. The tolerance applies to each channel by itself, which
    // leaves room for rounding in the blending.
    const Rgba8 e = ToRgba8(expected);
    if (std::abs(actual.r - e.r) <= tolerance && std::abs(actual.g - e.g) <= tolerance &&
        std::abs(actual.b - e.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b)
                                         << ") expected (" << int(e.r) << "," << int(e.g) << "," << int(e.b) << ")";
}

// A 540 x 960 output framing 16 x 22 world units: 33.75 px per unit, world (0, 0) at
// pixel (270, 480), bars above y = 108.75 and below y = 851.25.
template <class Backend>
struct Scene {
    TestWorld t;
    // Not owned: whoever builds the scene keeps the backend alive while frames are drawn.
    Backend* backend;
    Renderer* renderer;
    Camera* camera;

    // The camera keeps its default view size and margin, which the pixel positions in these tests
    // rely on. Its two colours differ so that a bar can be told from empty framed area.
    explicit Scene(Backend* b) : backend(b) {
        renderer = &t.world.AddSystem<Renderer>(b);
        GameObject& cam = t.world.CreateObject("Main Camera");
        cam.SetTag(Camera::kMainCameraTag);
        cam.transform().SetPosition({0, 0, -10});
        camera = &cam.AddComponent<Camera>();
        camera->backgroundColor = kBackground;
        camera->letterboxColor = kBars;
    }
    template <class T>
    T& Add(const char* name, Vec3 position) {
        GameObject& o = t.world.CreateObject(name);
        o.transform().SetPosition(position);
        return o.AddComponent<T>();
    }
    // The fields are set after the component has been added, which is early enough because drawing
    // happens only when a frame runs. The size is the full extent around the position, so a circle
    // of size 1 has a radius of 0.5.
    ShapeRenderer& Shape(Vec3 position, ShapeRenderer::Shape shape, Vec2 size, Color color) {
        ShapeRenderer& s = Add<ShapeRenderer>("shape", position);
        s.shape = shape;
        s.size = size;
        s.color = color;
        return s;
    }
};

// Works out the expected pixel without asking the camera, so a wrong camera mapping can't hide
// itself. Px(1, 1.5) gives (303.75, 429.375). It holds only for the default framing on a 540 x 960
// output.
Vec2 Px(float wx, float wy) { return {270 + 33.75f * wx, 480 - 33.75f * wy}; }

TEST(RendererDraws, WorldPositionsAndSizesBecomePixelsThroughTheMainCamera) {
    DrawRecorder rec;
    Scene<DrawRecorder> s(&rec);
    s.Shape({2, 1, 0}, ShapeRenderer::Shape::Rect, {2, 1}, kRed);
    s.Shape({-1, -2, 0}, ShapeRenderer::Shape::Circle, {1, 1}, kGreen);
    ShapeRenderer& rounded = s.Shape({0, 3, 0}, ShapeRenderer::Shape::RoundedRect, {1, 1}, kBlue);
    rounded.cornerRadius = 0.2f;
    // Doubles both the 1 x 1 size and the 0.2 corner: the box becomes 67.5 px wide and the corner
    // 0.4 * 33.75 = 13.5 px.
    rounded.transform().SetLocalScale({2, 2, 1});
    ShapeRenderer& ring = s.Shape({0, 0, 0}, ShapeRenderer::Shape::Ring, {2, 2}, kYellow);
    ring.thickness = 0.2f;
    s.t.Frames(1);

    // Stops the test before the indexing below can run past the end of the list.
    ASSERT_GE(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[0].op, "clear");
    EXPECT_EQ(rec.calls[0].color, kBars);
    EXPECT_EQ(rec.calls[1].op, "rect"); // the framed area
    EXPECT_EQ(rec.calls[1].color, kBackground);
    EXPECT_EQ(rec.calls[2].op, "push");
    EXPECT_NEAR(rec.calls[2].rect.y, 108.75f, 1e-3f);
    // The clip pushed for the framed area has to be popped again after the last shape.
    EXPECT_EQ(rec.calls.back().op, "pop");
    EXPECT_EQ(rec.presents, 1);

    const auto rects = rec.Of("rect");
    ASSERT_EQ(rects.size(), 2u);
    const RectF r = rects[1]->rect;
    // The box is centred on (2, 1) and measures 2 x 1, so its left edge is at x = 1. Its top-left
    // corner has the larger world y, 1.5, because pixels count downwards.
    EXPECT_NEAR(r.x, Px(1, 1.5f).x, 1e-3f);
    EXPECT_NEAR(r.y, Px(1, 1.5f).y, 1e-3f);
    EXPECT_NEAR(r.w, 2 * 33.75f, 1e-3f);
    EXPECT_NEAR(r.h, 33.75f, 1e-3f);

    const auto circles = rec.Of("circle");
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_NEAR(circles[0]->rect.x, Px(-1, -2).x, 1e-3f);
    EXPECT_NEAR(circles[0]->rect.y, Px(-1, -2).y, 1e-3f);
    EXPECT_NEAR(circles[0]->value, 33.75f / 2, 1e-3f);

    const auto roundeds = rec.Of("rounded");
    ASSERT_EQ(roundeds.size(), 1u);
    EXPECT_NEAR(roundeds[0]->rect.w, 2 * 33.75f, 1e-3f) << "scaled by the transform";
    EXPECT_NEAR(roundeds[0]->value, 0.4f * 33.75f, 1e-3f) << "corner scales with the object";

    const auto rings = rec.Of("ring");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_NEAR(rings[0]->rect.w, 0.2f * 33.75f, 1e-3f);                 // thickness
    // The size gives the outer diameter, so the outer radius is 1. The stroke spreads evenly about
    // its centre line, which therefore sits half a thickness further in, at 0.9 units or 30.375
    // px.
    EXPECT_NEAR(rings[0]->value, (1.0f - 0.1f) * 33.75f, 1e-3f);         // centre-line radius
}

// The layer list is shared by the whole process. The destructor sets an empty list again, so names
// from one test don't reach the next even if an assertion returns early.
struct LayerList {
    explicit LayerList(std::vector<std::string> names) { SortingLayers::Set(std::move(names)); }
    ~LayerList() { SortingLayers::Set({}); }
};

TEST(RendererDraws, SortsByLayerThenOrderWhateverTheCreationOrder) {
    LayerList layers({"Background", "Default", "Field", "Effects"});
    DrawRecorder rec;
    Scene<DrawRecorder> s(&rec);
    // The red value is the expected rank: the entries are listed out of order and must come out
    // from 0.0 to 0.7. Background at order 9 still precedes Default at 0, since order only counts
    // within one layer.
    struct Entry {
        const char* layer;
        int order;
        float red; // identifies the draw
    } entries[] = {{"Effects", 0, 0.7f}, {"Field", 5, 0.6f}, {"Background", 9, 0.1f}, {"Field", -2, 0.4f},
                   {"Default", 0, 0.3f}, {"Field", 1, 0.5f}, {"Background", 3, 0.0f}};
    for (const Entry& e : entries) {
        ShapeRenderer& r = s.Shape({0, 0, 0}, ShapeRenderer::Shape::Rect, {1, 1}, {e.red, 0, 0});
        r.SetSortingLayerName(e.layer);
        r.orderInLayer = e.order;
    }
    ShapeRenderer& untouched = s.Shape({0, 0, 0}, ShapeRenderer::Shape::Rect, {1, 1}, {0.2f, 0, 0});
    untouched.orderInLayer = -1; // on Default, before the Default one at 0
    EXPECT_EQ(untouched.sortingLayerName(), "Default");
    s.t.Frames(1);
    const auto rects = rec.Of("rect");
    // Eight shapes plus the framed area, which is filled first; hence the i + 1 below.
    // LastDrawOrder counts the shapes alone.
    ASSERT_EQ(rects.size(), 9u);
    const float expected[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(rects[i + 1]->color.r, expected[i], 1e-4f) << "draw " << i;
    EXPECT_EQ(s.renderer->LastDrawOrder().size(), 8u);
}

TEST(RendererDraws, UnknownSortingLayerNamesFallBackToDefault) {
    LayerList layers({"Background", "Default", "Field"});
    LogCapture log;
    TestWorld t;
    ShapeRenderer& r = t.world.CreateObject("r").AddComponent<ShapeRenderer>();
    r.SetSortingLayerName("Field");
    // The number is the position in the list relative to "Default": Field is 2 - 1 = 1 and
    // Background 0 - 1 = -1. Default is thus 0 wherever it stands in the list.
    EXPECT_EQ(r.sortingLayer, 1);
    r.SetSortingLayerName("Background");
    EXPECT_EQ(r.sortingLayer, -1);
    // The value is -1 before this call, so the 0 afterwards proves a reset and not just a name
    // that was ignored.
    r.SetSortingLayerName("Nope");
    EXPECT_EQ(r.sortingLayer, 0);
    EXPECT_TRUE(log.Contains("unknown sorting layer \"Nope\""));
}

TEST(RendererDraws, EqualSortingDrawsTheFartherObjectFirst) {
    DrawRecorder rec;
    Scene<DrawRecorder> s(&rec);
    // Created first although it must be drawn last, so creation order can't make the test pass.
    // From the camera at z = -10 it is 9 units away, the blue one 12.
    s.Shape({0, 0, -1}, ShapeRenderer::Shape::Rect, {1, 1}, kRed);  // nearer
    s.Shape({0, 0, 2}, ShapeRenderer::Shape::Rect, {1, 1}, kBlue);  // farther
    s.t.Frames(1);
    const auto rects = rec.Of("rect");
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[1]->color, kBlue);
    EXPECT_EQ(rects[2]->color, kRed);
}

TEST(RendererDraws, OnlyActiveEnabledRenderersAreDrawn) {
    DrawRecorder rec;
    Scene<DrawRecorder> s(&rec);
    ShapeRenderer& a = s.Shape({0, 0, 0}, ShapeRenderer::Shape::Circle, {1, 1}, kRed);
    ShapeRenderer& b = s.Shape({1, 0, 0}, ShapeRenderer::Shape::Circle, {1, 1}, kGreen);
    ShapeRenderer& c = s.Shape({2, 0, 0}, ShapeRenderer::Shape::Circle, {1, 1}, kBlue);
    // Runs a frame and counts that frame's circles alone, since the recorder empties its list at
    // each BeginFrame.
    auto drawn = [&] {
        s.t.Frames(1);
        return rec.Of("circle").size();
    };
    EXPECT_EQ(drawn(), 3u);
    // One shape is switched off through its component and the other through its object; either
    // must be enough to hide it.
    a.SetEnabled(false);
    b.gameObject().SetActive(false);
    EXPECT_EQ(drawn(), 1u);
    a.SetEnabled(true);
    b.gameObject().SetActive(true);
    EXPECT_EQ(drawn(), 3u);
    // Destruction is deferred: the object still takes part in the next frame and is gone from the
    // one after. The reference c must not be used from then on.
    s.t.world.Destroy(c.gameObject());
    EXPECT_EQ(drawn(), 3u) << "still drawn in the frame it is destroyed";
    EXPECT_EQ(drawn(), 2u);
}

TEST(RendererDraws, RenderersMadeBeforeTheSystemAreFound) {
    TestWorld t;
    GameObject& cam = t.world.CreateObject("cam");
    cam.AddComponent<Camera>();
    // The shape and the camera exist before the Renderer does, so it has to pick up what is
    // already in the world and not only what is added later.
    t.world.CreateObject("dot").AddComponent<ShapeRenderer>().shape = ShapeRenderer::Shape::Circle;
    DrawRecorder rec;
    t.world.AddSystem<Renderer>(&rec);
    t.Frames(1);
    EXPECT_EQ(rec.Of("circle").size(), 1u);
}

TEST(RendererDraws, TurnedShapesBecomePolygonsAndLookRotatedObjectsUseTheirXZPlane) {
    DrawRecorder rec;
    Scene<DrawRecorder> s(&rec);
    ShapeRenderer& turned = s.Shape({0, 0, 0}, ShapeRenderer::Shape::Rect, {2, 1}, kRed);
    // The 2 x 1 box comes out 1 wide and 2 high, and can still be sent as a plain rectangle.
    turned.transform().SetEulerAngles({0, 0, 90}); // a quarter turn stays axis-aligned
    ShapeRenderer& slanted = s.Shape({0, 0, 0}, ShapeRenderer::Shape::Rect, {2, 2}, kGreen);
    slanted.transform().SetEulerAngles({0, 0, 45});
    // A barrel 1 wide and 3 long along the forward axis, aimed along +x by a look rotation.
    ShapeRenderer& barrel = s.Shape({0, 0, 0}, ShapeRenderer::Shape::Rect, {1, 3}, kBlue);
    barrel.plane = ShapeRenderer::Plane::XZ;
    // The matrix columns are the images of the local axes. Here right is cross(z, x) = +y and the
    // middle column is cross(x, y) = +z, so local x points up the screen, local y along the view
    // and local z along +x. Drawn in its XY plane the barrel would be seen edge-on; in XZ its
    // 3-unit side runs along x.
    const Vec3 forward(1, 0, 0), right = glm::cross(Vec3(0, 0, 1), forward);
    barrel.transform().SetRotation(glm::quat_cast(glm::mat3(right, glm::cross(forward, right), forward)));
    s.t.Frames(1);

    const auto rects = rec.Of("rect");
    // The framed area, the quarter-turned box and the barrel; only the box at 45 degrees needs a
    // polygon.
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_NEAR(rects[1]->rect.w, 33.75f, 1e-2f);
    EXPECT_NEAR(rects[1]->rect.h, 2 * 33.75f, 1e-2f);
    EXPECT_NEAR(rects[2]->rect.w, 3 * 33.75f, 1e-2f) << "the barrel runs along x";
    EXPECT_NEAR(rects[2]->rect.h, 33.75f, 1e-2f);

    const auto polys = rec.Of("polygon");
    ASSERT_EQ(polys.size(), 1u);
    ASSERT_EQ(polys[0]->points.size(), 4u);
    // The smallest y is the highest corner on screen. Half the diagonal of the 2 x 2 box is 1.414
    // units, so the corner lies near 480 - 47.7 = 432.3.
    float top = 1e9f;
    for (Vec2 p : polys[0]->points) top = std::min(top, p.y);
    EXPECT_NEAR(top, 480 - std::sqrt(2.0f) * 33.75f, 0.05f) << "a diamond: its corner points up";
}

TEST(RendererDraws, TextLabelsScaleWithTheCameraAndTheObject) {
    DrawRecorder rec;
    Scene<DrawRecorder> s(&rec);
    TextLabel& label = s.Add<TextLabel>("label", {1, 1, 0});
    label.SetText("17");
    label.size = 0.8f;
    label.alignment = TextAlign::Right;
    label.verticalAlignment = TextVAlign::Bottom;
    label.transform().SetLocalScale({1, 0.5f, 1});
    // Has no text set and must send nothing, which the count of one text call below confirms.
    TextLabel& empty = s.Add<TextLabel>("empty", {0, 0, 0});
    (void)empty;
    s.t.Frames(1);
    const auto texts = rec.Of("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "17");
    // The text height follows the object's y scale: 0.8 * 0.5 = 0.4 units, or 13.5 px.
    EXPECT_NEAR(texts[0]->value, 0.4f * 33.75f, 1e-3f);
    EXPECT_NEAR(texts[0]->rect.x, Px(1, 1).x, 1e-3f);
    EXPECT_EQ(texts[0]->align, TextAlign::Right);
    EXPECT_EQ(texts[0]->valign, TextVAlign::Bottom);
}

TEST(RendererDraws, LinePointsInWorldOrLocalSpace) {
    DrawRecorder rec;
    Scene<DrawRecorder> s(&rec);
    LineRenderer& line = s.Add<LineRenderer>("line", {1, 0, 0});
    line.width = 0.2f;
    const Vec3 pts[] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}};
    line.SetPositions(pts);
    EXPECT_EQ(line.positionCount(), 3);
    s.t.Frames(1);
    // These pointers lead into the recorder's list and die with the next frame, so the query is
    // repeated after each Frames call.
    auto lines = rec.Of("line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0]->value, 0.2f * 33.75f, 1e-3f);
    ASSERT_EQ(lines[0]->points.size(), 3u);
    EXPECT_NEAR(lines[0]->points[1].x, Px(2, 0).x, 1e-3f);

    // With the object at x = 1, the second point moves from world x = 2 to 3. In world space the
    // object's position had no influence.
    line.useWorldSpace = false; // the same points follow the object
    s.t.Frames(1);
    lines = rec.Of("line");
    EXPECT_NEAR(lines[0]->points[1].x, Px(3, 0).x, 1e-3f);

    line.SetPositionCount(1);
    s.t.Frames(1);
    EXPECT_TRUE(rec.Of("line").empty()) << "one point draws nothing";
    // Only index 0 exists at this point. The write must neither grow the list nor fail, and
    // reading the same index gives a zero vector.
    line.SetPosition(5, {1, 1, 1}); // out of range: ignored
    EXPECT_EQ(line.GetPosition(5), Vec3(0, 0, 0));
    // Index 1 becomes valid again only through this call, so it has to come before the write.
    line.SetPositionCount(2);
    line.SetPosition(1, {1, 2, 3});
    EXPECT_EQ(line.GetPosition(1), Vec3(1, 2, 3));
}

TEST(RendererDraws, WithoutACameraTheFrameIsBlankAndOneWarningIsLogged) {
    LogCapture log;
    TestWorld t;
    DrawRecorder rec;
    t.world.AddSystem<Renderer>(&rec);
    t.world.CreateObject("dot").AddComponent<ShapeRenderer>();
    // Several frames are needed to show that the warning isn't repeated. Each one is still begun
    // and presented, but not even the framed area is filled.
    t.Frames(3);
    EXPECT_EQ(log.Count("no camera"), 1);
    EXPECT_TRUE(rec.Of("rect").empty());
    EXPECT_EQ(rec.presents, 3);
}

TEST(RendererDraws, WithoutABackendCamerasStillLearnTheScreenSize) {
    TestWorld t;
    Renderer& r = t.world.AddSystem<Renderer>();
    // Set before the camera exists, so the size must be handed on when the frame runs, not just to
    // cameras present at the time of the call.
    r.SetScreenSize({300, 600});
    Camera& cam = t.world.CreateObject("cam").AddComponent<Camera>();
    t.Frames(1);
    EXPECT_EQ(cam.ScreenSize(), IVec2(300, 600));
    Image out;
    LogCapture log;
    // The call reports failure but still leaves an image of the requested size filled with opaque
    // black, so a caller that ignores the result has valid pixels to read.
    EXPECT_FALSE(r.RenderToImage(out, 8, 4));
    EXPECT_EQ(out.Width(), 8);
    EXPECT_EQ(out.PixelAt(3, 3), (Rgba8{0, 0, 0, 255}));
    EXPECT_TRUE(log.Contains("black"));
}

TEST(ParticleBurstTest, BurstsFadesAndCleansUpAfterItself) {
    DrawRecorder rec;
    Scene<DrawRecorder> s(&rec);
    // The function sets up a freshly created object. The burst's settings must be in place by the
    // end of it, since the clone is already alive when Instantiate returns.
    Prefab effect{"burst", [](GameObject& o) {
                      ParticleBurst& p = o.AddComponent<ParticleBurst>();
                      p.count = 10;
                      p.lifetime = 0.5f;
                      p.destroyWhenDone = true;
                      p.color = kYellow;
                  }};
    GameObject& clone = s.t.world.Instantiate(effect, {2, 3, 0});
    ParticleBurst* burst = clone.GetComponent<ParticleBurst>();
    ASSERT_TRUE(burst);
    // A handle that turns false when the object is destroyed. The plain pointer burst gives no
    // such sign and mustn't be used after the particles are gone.
    Ref<GameObject> handle(clone);
    // No frame has run and Play was not called: the burst starts by itself during instantiation.
    EXPECT_EQ(burst->aliveCount(), 10);
    s.t.Frames(1);
    const auto squares = rec.Of("rect");
    ASSERT_EQ(squares.size(), 11u); // the framed area, then the particles
    for (std::size_t i = 1; i < squares.size(); ++i) {
        const Vec2 centre{squares[i]->rect.x + squares[i]->rect.w / 2, squares[i]->rect.y + squares[i]->rect.h / 2};
        // The bound is 6 * 33.75 / 60 + 1 = 4.375 px, measured between centres so that the
        // particle's own size doesn't matter.
        EXPECT_LT(glm::distance(centre, Px(2, 3)), 6 * 33.75f / 60 + 1) << "near the start after one frame";
        EXPECT_LT(squares[i]->color.a, 1.0f);
    }
    // Longer than the 0.5 lifetime, so the last particle has expired and the deferred destruction
    // has had time to happen.
    s.t.RunFor(0.6f);
    EXPECT_FALSE(handle) << "destroyed once every particle has faded";
}

TEST(ParticleBurstTest, DrawsFromPresentationNeverFromTheRules) {
    TestWorld t;
    // Both random streams are noted before the burst exists, so numbers drawn during creation
    // count too.
    const Random::State rules = t.world.rules().state(), presentation = t.world.presentation().state();
    t.world.CreateObject("burst").AddComponent<ParticleBurst>().Play();
    t.Frames(2);
    EXPECT_EQ(t.world.rules().state(), rules);
    // Shows that the burst did draw random numbers; without this the unchanged rules stream would
    // prove nothing.
    EXPECT_NE(t.world.presentation().state(), presentation);
}

// --- pixels, through the headless backend ---

class RenderedScene : public ::testing::Test {
protected:
    // A failed assertion leaves SetUp at once, so the scene is never built on a null backend.
    void SetUp() override {
        backend = platform::SdlRenderBackend::CreateHeadless({540, 960});
        ASSERT_NE(backend, nullptr);
        scene = std::make_unique<Scene<platform::SdlRenderBackend>>(backend.get());
    }
    // Reads back what was last drawn, so run a frame first. The check is an EXPECT because the
    // fatal ASSERT form can't be used in a function that returns a value.
    Image Frame() {
        Image out;
        EXPECT_TRUE(scene->renderer->CaptureFrame(out));
        return out;
    }
    // The fraction is cut off, not rounded, so a sample can sit up to one pixel left of or above
    // the exact position. Keep samples more than that away from an edge.
    Rgba8 At(const Image& image, float wx, float wy) {
        const Vec2 p = Px(wx, wy);
        return image.PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    // Declared before scene and so destroyed after it: the scene's Renderer holds a raw pointer to
    // this backend.
    std::unique_ptr<platform::SdlRenderBackend> backend;
    std::unique_ptr<Scene<platform::SdlRenderBackend>> scene;
};

TEST_F(RenderedScene, SmallSceneScreenshotHasTheExpectedColours) {
    Scene<platform::SdlRenderBackend>& s = *scene;
    s.Shape({-4, 6, 0}, ShapeRenderer::Shape::Rect, {2, 1}, kRed);
    s.Shape({4, 6, 0}, ShapeRenderer::Shape::Circle, {2, 2}, kGreen);
    ShapeRenderer& ring = s.Shape({-4, 0, 0}, ShapeRenderer::Shape::Ring, {3, 3}, kYellow);
    // The band covers radii from 1.1 to 1.5, so the samples at 1.3, 0 and 1.6 fall in the band, in
    // the hole and outside.
    ring.thickness = 0.4f;
    TextLabel& label = s.Add<TextLabel>("label", {4, 0, 0});
    label.SetText("88");
    label.size = 1.5f;
    label.bold = true;
    LineRenderer& line = s.Add<LineRenderer>("line", {0, 0, 0});
    const Vec3 pts[] = {{-6, -6, 0}, {6, -6, 0}};
    line.SetPositions(pts);
    line.width = 0.3f;
    line.color = kBlue;
    s.t.Frames(1);

    const Image frame = Frame();
    ASSERT_EQ(frame.Width(), 540);
    // The samples sit close to both sides of an edge, so a small error in size or position shows.
    // The point (4.75, 6.75) is 1.06 from the circle's centre: outside the radius of 1 yet inside
    // its bounding box, which tells a circle from a square.
    struct Case {
        const char* what;
        Vec2 world;
        Color expected;
    } cases[] = {
        {"rect", {-4, 6}, kRed},
        {"rect right edge inside", {-3.05f, 6.4f}, kRed},
        {"beside rect", {-2.9f, 6}, kBackground},
        {"circle", {4, 6}, kGreen},
        {"circle edge inside", {4, 6.9f}, kGreen},
        {"outside circle", {4.75f, 6.75f}, kBackground},
        {"ring band", {-4 + 1.3f, 0}, kYellow},
        {"ring hole", {-4, 0}, kBackground},
        {"outside ring", {-4 + 1.6f, 0}, kBackground},
        {"line", {0, -6}, kBlue},
        {"line end inside", {5.9f, -6}, kBlue},
        {"past line end", {6.2f, -6}, kBackground},
        {"above line", {0, -5.7f}, kBackground},
    };
    for (const Case& c : cases) EXPECT_TRUE(Near(At(frame, c.world.x, c.world.y), c.expected)) << c.what;
    // Letterbox bars above and below the framed area.
    EXPECT_TRUE(Near(frame.PixelAt(270, 50), kBars));
    // The lower bar starts at y = 851.25. The next sample, at 115, is just inside the framed area,
    // whose top is 108.75.
    EXPECT_TRUE(Near(frame.PixelAt(270, 900), kBars));
    EXPECT_TRUE(Near(frame.PixelAt(270, 115), kBackground));
    // The label: bright pixels around its anchor, none far from it.
    int bright = 0;
    // The window surrounds the label's anchor at pixel (405, 480) and contains none of the other
    // shapes. Counting bright pixels avoids depending on the exact form of the glyphs.
    for (int y = 440; y < 520; ++y)
        for (int x = 300; x < 540; ++x)
            if (frame.PixelAt(x, y).r > 200 && frame.PixelAt(x, y).b > 200) ++bright;
    EXPECT_GT(bright, 200);
    EXPECT_TRUE(Near(At(frame, 4, 1.5f), kBackground));

    const auto dir = std::filesystem::path(BULWARK_TEST_BINARY_DIR) / "render-test";
    // Created before saving, so the screenshot has a folder to go into on a first run.
    std::filesystem::create_directories(dir);
    const auto path = (dir / "small-scene.png").string();
    ASSERT_TRUE(s.renderer->SaveScreenshot(path));
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::optional<Image> decoded = Image::Decode(bytes, 540 * 960);
    ASSERT_TRUE(decoded);
    // Pixel (135, 277) is about world (-4, 6), the middle of the red box, so a blank or shifted
    // picture would fail as well.
    EXPECT_EQ(decoded->PixelAt(135, 277), frame.PixelAt(135, 277));
}

TEST_F(RenderedScene, RecolouringOneShapeLeavesItsTwinAlone) {
    Scene<platform::SdlRenderBackend>& s = *scene;
    Prefab block{"block", [](GameObject& o) {
                     ShapeRenderer& r = o.AddComponent<ShapeRenderer>();
                     r.shape = ShapeRenderer::Shape::RoundedRect;
                     r.size = {1, 1};
                     r.color = kWhite;
                 }};
    // The function runs once for each clone, so each gets a ShapeRenderer of its own and a colour
    // change can't spread through the prefab.
    GameObject& a = s.t.world.Instantiate(block, {-2, 0, 0});
    s.t.world.Instantiate(block, {2, 0, 0});
    a.GetComponent<ShapeRenderer>()->SetColor(kRed);
    s.t.Frames(1);
    const Image frame = Frame();
    EXPECT_TRUE(Near(At(frame, -2, 0), kRed));
    // The untouched twin must keep the white set by the prefab.
    EXPECT_TRUE(Near(At(frame, 2, 0), kWhite));
}

TEST_F(RenderedScene, HigherSortingIsOnTop) {
    Scene<platform::SdlRenderBackend>& s = *scene;
    // Created first but given the higher order, so the red box wins only if sorting works; drawn
    // in creation order, blue would cover it.
    ShapeRenderer& top = s.Shape({0, 0, 0}, ShapeRenderer::Shape::Rect, {2, 2}, kRed);
    top.orderInLayer = 1;
    s.Shape({0, 0, 0}, ShapeRenderer::Shape::Rect, {3, 3}, kBlue);
    s.t.Frames(1);
    const Image frame = Frame();
    EXPECT_TRUE(Near(At(frame, 0, 0), kRed));
    // At x = 1.3 the sample is past the red half-width of 1 but within the blue 1.5, which shows
    // that blue was drawn too.
    EXPECT_TRUE(Near(At(frame, 1.3f, 0), kBlue));
}

TEST_F(RenderedScene, ShapesOutsideTheFramedAreaAreClippedAtTheBars) {
    // The box spans y from 10.5 to 12.5 while the framed area ends at 11. Without the clip, the
    // sample at 11.2 would be red instead of the bar's colour.
    scene->Shape({0, 11.5f, 0}, ShapeRenderer::Shape::Rect, {4, 2}, kRed); // straddles the top edge
    scene->t.Frames(1);
    const Image frame = Frame();
    EXPECT_TRUE(Near(At(frame, 0, 10.8f), kRed));
    EXPECT_TRUE(Near(At(frame, 0, 11.2f), kBars));
}

TEST_F(RenderedScene, RenderToImageDrawsTheCameraAtAnySizeAndLeavesTheFrameAlone) {
    Scene<platform::SdlRenderBackend>& s = *scene;
    s.Shape({0, 0, 0}, ShapeRenderer::Shape::Circle, {4, 4}, kGreen);
    s.t.Frames(1);
    Image picture;
    // The scale becomes 160 / 16 = 220 / 22 = 10 px per unit, so it must come from the picture's
    // size and not from the 540 x 960 window.
    ASSERT_TRUE(s.renderer->RenderToImage(picture, 160, 220)); // exactly the framed shape: no bars
    ASSERT_EQ(picture.Width(), 160);
    ASSERT_EQ(picture.Height(), 220);
    EXPECT_TRUE(Near(picture.PixelAt(80, 110), kGreen));
    EXPECT_TRUE(Near(picture.PixelAt(3, 3), kBackground));
    EXPECT_TRUE(Near(picture.PixelAt(80 + 25, 110), kBackground)); // radius 2 units = 20 px
    // The window's frame must keep its own size and its bars after the picture was drawn with the
    // same camera.
    const Image frame = Frame();
    EXPECT_TRUE(Near(frame.PixelAt(270, 480), kGreen));
    EXPECT_TRUE(Near(frame.PixelAt(270, 50), kBars));
}

} // namespace
} // namespace bulwark::engine
