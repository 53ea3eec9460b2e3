#include "content/game/TileFace.h"

#include "engine/GameObject.h"
#include "engine/RenderBackend.h"

#include <algorithm>
#include <cmath>

namespace bulwark::content {

namespace {
// A band over an opaque face is the mix of the two, worked out here: an opaque fill,
// which the software renderer writes straight, instead of a blended one.
engine::Color Over(engine::Color band, engine::Color face) {
    if (face.a < 1.0f) return band;
    const float k = std::clamp(band.a, 0.0f, 1.0f);
    return {face.r + (band.r - face.r) * k, face.g + (band.g - face.g) * k, face.b + (band.b - face.b) * k, 1.0f};
}
} // namespace

void TileFace::Draw(engine::RenderBackend& backend, const engine::ScreenMapping& mapping) {
    engine::ShapeRenderer::Draw(backend, mapping);
    if (color.a <= 0 || plane != Plane::XY) return;
    const engine::Transform& t = transform();
    const engine::Quat r = t.rotation();
    if (std::fabs(r.w) < 0.99999f) return;  // turned: the bands would not fit the face
    const engine::Vec3 s = t.lossyScale();
    const float w = size.x * s.x * mapping.pixelsPerUnit, h = size.y * s.y * mapping.pixelsPerUnit;
    if (!(w > 2) || !(h > 2)) return;
    const engine::Vec2 c = mapping.ToScreen(t.TransformPoint({offset.x, offset.y, 0}));
    const float left = c.x - w * 0.42f, top = c.y - h * 0.5f;
    backend.FillRect({left, top + h * 0.08f, w * 0.84f, h * 0.3f}, Over(sheen, color));
    backend.FillRect({left, top + h * 0.85f, w * 0.84f, h * 0.1f}, Over(shade, color));
    if (flash > 0) {
        engine::Color f = flashColor;
        f.a *= std::min(flash, 1.0f);
        backend.FillRoundedRect({c.x - w * 0.5f, top, w, h}, cornerRadius * s.x * mapping.pixelsPerUnit, f);
    }
}

} // namespace bulwark::content
