/*
 * Lays out one sample of each drawing kind at fixed places, with no game logic behind them. The
 * local helpers make one object each and return its component so the caller can finish it. World
 * drawings fill the view from the top down, and the themed panel comes last, on a canvas of its
 * own.
 */
#include "content/TestCardScene.h"

#include "content/game/GameScene.h"
#include "content/ui/Palette.h"
#include "content/ui/Widgets.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/TextLabel.h"

#include <array>
#include <string>

namespace bulwark::content {

using engine::Color;
using engine::GameObject;
using engine::ShapeRenderer;
using engine::Vec3;
using engine::World;

namespace pal = palette;

namespace {

// Wraps round when the ramp has fewer than six colours, so a column is coloured in any case.
Color Strength(int i) {
    const auto ramp = pal::BlockStrengths();
    return ramp[static_cast<std::size_t>(i) % ramp.size()];
}

ShapeRenderer& Shape(World& world, Vec3 at, ShapeRenderer::Shape kind, Vec2 size, Color color) {
    GameObject& o = world.CreateObject("Shape");
    o.transform().SetPosition(at);
    auto& s = o.AddComponent<ShapeRenderer>();
    s.shape = kind;
    s.size = size;
    s.color = color;
    return s;
}

engine::TextLabel& Label(World& world, Vec3 at, const std::string& text, float size, Color color) {
    GameObject& o = world.CreateObject("Label");
    o.transform().SetPosition(at);
    auto& l = o.AddComponent<engine::TextLabel>();
    l.SetText(text);
    l.size = size;
    l.color = color;
    l.bold = true;
    return l;
}

} // namespace

void BuildTestCardScene(World& world) {
    GameObject& cam = world.CreateObject("Main Camera");
    cam.SetTag(engine::Camera::kMainCameraTag);
    // The camera stands back at z = -10, while everything drawn in the world lies at z = 0.
    cam.transform().SetPosition({0, 0, -10});
    auto& camera = cam.AddComponent<engine::Camera>();
    camera.viewSize = kViewSize;
    camera.backgroundColor = pal::kBackground;
    camera.letterboxColor = Color::FromRGB(0x05070d);

    // One row per shape kind, in the block strengths' colours.
    const std::array<ShapeRenderer::Shape, 4> kinds = {ShapeRenderer::Shape::Rect, ShapeRenderer::Shape::RoundedRect,
                                                       ShapeRenderer::Shape::Circle, ShapeRenderer::Shape::Ring};
    // Columns run from x = -6.25 to 6.25 in steps of 2.5, centred on 0, and rows sit at y = 12,
    // 9.8, 7.6 and 5.4. Shapes of 1.8 leave gaps of 0.7 across and 0.4 down.
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 6; ++i) {
            auto& s = Shape(world, {-6.25f + 2.5f * i, 12.0f - 2.2f * row, 0}, kinds[row], {1.8f, 1.8f},
                            Strength(i));
            // Set on every shape whatever its kind, so the loop needs no case per row.
            s.thickness = 0.3f;
            s.cornerRadius = 0.4f;
        }
    Label(world, {0, 2.6f, 0}, "Aa 0123456789 +1 x5", 0.9f, pal::kText);
    // Uses the same x steps and colours as the shapes, so each number stands beneath its own
    // column, 1 for strength 0 up to 6 for strength 5.
    for (int i = 0; i < 6; ++i)
        Label(world, {-6.25f + 2.5f * i, 0.8f, 0}, std::to_string(i + 1), 0.7f, Strength(i));

    GameObject& lineObject = world.CreateObject("Line");
    auto& line = lineObject.AddComponent<engine::LineRenderer>();
    const std::array<Vec3, 4> points = {Vec3(-7, -1, 0), Vec3(-2, -0.2f, 0), Vec3(2, -1.4f, 0), Vec3(7, -0.4f, 0)};
    line.useWorldSpace = true;
    line.SetPositions(points);
    line.width = 0.12f;
    line.color = pal::kAccent;

    GameObject& burstObject = world.CreateObject("Burst");
    burstObject.transform().SetPosition({0, -3.2f, 0});
    auto& burst = burstObject.AddComponent<engine::ParticleBurst>();
    burst.count = 24;
    // Long enough for a still picture: at 60 frames a second, a capture after 30 frames comes at
    // half a second, with particles still alive.
    burst.lifetime = 5.0f;
    burst.drag = 4.0f;
    burst.color = pal::kPickup;
    burst.Play();

    GameObject& canvas = AddCanvas(world, "TestCardCanvas", 0);
    AddCard(world, canvas, "TestCardPanel", {0, -520}, {860, 520});
    // The title and the button are children of the canvas, not of the card, so they must be added
    // after it to appear on top. Their positions are canvas offsets chosen to fall inside the
    // card's span of y -780 to -260.
    AddLabel(world, "TestCardTitle", canvas, "PANEL", {0, -380}, 80);
    // The empty callback is deliberate: the button is here only to be looked at.
    AddMenuButton(world, canvas, "TestCardButton", "BUTTON", {0, -580}, {560, 150}, {});
}

} // namespace bulwark::content
