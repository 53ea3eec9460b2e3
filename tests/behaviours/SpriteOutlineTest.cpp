// The outline in real pixels, through the headless backend and a real window.
#include "behaviours/MotionMath.h"
#include "behaviours/SpriteOutline.h"
#include "engine/Image.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShapeRenderer.h"
#include "platform/SdlRenderBackend.h"
#include "platform/SdlWindow.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace bulwark {
namespace {

using engine::Color;
using engine::GameObject;
using engine::ShapeRenderer;
using engine::Vec2;
using engine::Vec3;

// The three colours differ by far more than the tolerance in Is, so a pixel cannot match two of
// them.
constexpr Color kBackground = Color::FromRGB(0x203040);
constexpr Color kShape = Color::FromRGB(0x2080FF);
constexpr Color kOutline = Color::FromRGB(0xFFD000);

::testing::AssertionResult Is(engine::Rgba8 actual, Color expected) {
    const engine::Rgba8 e = engine::ToRgba8(expected);
    // Allows 3 of 255 levels per channel for rounding on the way through the backend. Alpha is not
    // compared.
    if (std::abs(actual.r - e.r) <= 3 && std::abs(actual.g - e.g) <= 3 && std::abs(actual.b - e.b) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b)
                                         << ")";
}

// A 2 x 2 unit sprite with a 0.3 unit outline: inside it, in the outline band just
// past its edge, and beyond the band, along its own x axis.
void ExpectOutlineDrawn(engine::RenderBackend& backend) {
    struct Case {
        ShapeRenderer::Shape shape;
        float turn;
    };
    const Case cases[] = {{ShapeRenderer::Shape::Rect, 0},
                          {ShapeRenderer::Shape::RoundedRect, 30},
                          {ShapeRenderer::Shape::Circle, 0},
                          {ShapeRenderer::Shape::Rect, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.shape)) + " turned " + std::to_string(c.turn));
        test::TestWorld t;
        // The renderer belongs to this case's world, while the backend is shared by the cases and
        // has to outlive each of those worlds.
        auto& renderer = t.world.AddSystem<engine::Renderer>(&backend);
        GameObject& cam = t.world.CreateObject("Main Camera");
        cam.SetTag(engine::Camera::kMainCameraTag);
        cam.transform().SetPosition({0, 0, -10});
        auto& camera = cam.AddComponent<engine::Camera>();
        camera.backgroundColor = kBackground;
        GameObject& o = t.world.CreateObject("Sprite");
        o.transform().SetRotation(motion::TurnAboutZ(c.turn));
        auto& shape = o.AddComponent<ShapeRenderer>();
        shape.shape = c.shape;
        shape.size = {2, 2};
        shape.color = kShape;
        shape.outlineWidth = 0.3f;
        auto& outline = o.AddComponent<SpriteOutline>();
        outline.color = kOutline;

        // Probing along the sprite's own axis keeps the edge 1 unit away whatever the turn. Along
        // world x, the square turned by 45 degrees would reach out to its corner at 1.41, and 1.15
        // would still hit the shape.
        const Vec3 axis = o.transform().right();
        auto pixel = [&](float along) {
            engine::Image frame;
            // An ASSERT is not possible here, because it returns without a value and this lambda
            // returns a pixel.
            EXPECT_TRUE(renderer.CaptureFrame(frame));
            // Going through the camera makes the probe independent of the output size, which
            // differs between the two tests.
            const Vec2 p = camera.WorldToScreen(axis * along);
            return frame.PixelAt(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
        };
        t.Frames(1);
        // The edge is at 1 and the band reaches to 1.3, so the three probes fall inside the shape,
        // in the middle of the band and clear of it.
        EXPECT_TRUE(Is(pixel(0.5f), kShape));
        EXPECT_TRUE(Is(pixel(1.15f), kOutline));
        EXPECT_TRUE(Is(pixel(1.6f), kBackground));

        // The sprite must stay while its band goes, so the outline is not part of the shape's own
        // drawing.
        outline.SetEnabled(false);
        t.Frames(1);
        EXPECT_TRUE(Is(pixel(0.5f), kShape));
        EXPECT_TRUE(Is(pixel(1.15f), kBackground)) << "off once disabled";
    }
}

TEST(SpriteOutlineTest, DrawsABandInItsColourAroundTheSpriteHeadless) {
    auto backend = platform::SdlRenderBackend::CreateHeadless({540, 960});
    ASSERT_NE(backend, nullptr);
    ExpectOutlineDrawn(*backend);
}

TEST(SpriteOutlineWindowed, DrawsABandInItsColourAroundTheSpriteInAWindow) {
    // Either variable is enough, for X11 or Wayland. Without one the test is skipped and does not
    // count as failed.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    platform::SdlWindowOptions options;
    options.size = {270, 480};
    auto window = platform::SdlWindow::Create(options);
    ASSERT_NE(window, nullptr);
    // The backend draws through the window's handle, so the window has to live longer.
    auto backend = platform::SdlRenderBackend::CreateForWindow(window->Handle());
    ASSERT_NE(backend, nullptr);
    ExpectOutlineDrawn(*backend);
    backend.reset();  // before the window
}

} // namespace
} // namespace bulwark
