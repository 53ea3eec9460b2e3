#pragma once
// A flat shape standing in for a sprite or mesh: rectangle, rounded rectangle, circle or
// ring, `size` world units across (before the object's scale), centred on the object
// (plus `offset`) and turned, scaled and positioned by its world transform. The shape
// lies in the object's local x-y plane, or x-z for objects turned with a look rotation
// whose forward axis lies in the world's x-y plane (the drawing is the view along z).
// Sizes are local units (world units at scale 1). Each ShapeRenderer has its own
// colour: recolouring one leaves every other alone.
#include "engine/Math.h"
#include "engine/render/RendererComponent.h"

#include <vector>

namespace bulwark::engine {

class ShapeRenderer : public RendererComponent {
public:
    enum class Shape { Rect, RoundedRect, Circle, Ring };
    enum class Plane { XY, XZ };

    Shape shape = Shape::Rect;
    Plane plane = Plane::XY;
    Vec2 size{1, 1};           // for circles and rings: the outer diameter
    Vec2 offset{0, 0};         // in the shape's plane
    float cornerRadius = 0.1f; // RoundedRect
    float thickness = 0.1f;    // Ring
    Color color{1, 1, 1, 1};

    void SetColor(Color c) { color = c; }

    void Draw(RenderBackend& backend, const ScreenMapping& mapping) override;

private:
    std::vector<Vec2> points_; // reused outline buffer for turned shapes
};

} // namespace bulwark::engine
