#pragma once
// A flat shape standing in for a sprite or mesh: rectangle, rounded rectangle, circle or
// ring, `size` world units across (before the object's scale), centred on the object
// (plus `offset`) and turned, scaled and positioned by its world transform. The shape
// lies in the object's local x-y plane, or x-z for objects turned with a look rotation
// whose forward axis lies in the world's x-y plane (the drawing is the view along z).
// Sizes are local units (world units at scale 1). Each ShapeRenderer has its own
// colour: recolouring one leaves every other alone.
//
// Per-renderer properties (what a sprite's outline material reads): with `outline` at
// 1 a band `outlineWidth` world units wide is drawn around the shape in `outlineColor`,
// under the shape itself. Any other value draws no outline.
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

    float outlineWidth = 0.08f;

    struct PropertyBlock {
        float outline = 0;
        Color outlineColor{1, 1, 1, 1};
    };
    void GetPropertyBlock(PropertyBlock& out) const { out = properties_; }
    void SetPropertyBlock(const PropertyBlock& block) { properties_ = block; }

    void SetColor(Color c) { color = c; }

    void Draw(RenderBackend& backend, const ScreenMapping& mapping) override;

private:
    // The shape around `centre` with half axes halfU, halfV (pixels), grown by `grow`
    // pixels on every side.
    void Fill(RenderBackend& backend, Vec2 centre, Vec2 halfU, Vec2 halfV, float worldToPixels, float grow, Color c);

    PropertyBlock properties_;
    std::vector<Vec2> points_; // reused outline buffer for turned shapes
};

} // namespace bulwark::engine
