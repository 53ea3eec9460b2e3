/*
 * Draws a flat shape by reducing its size and transform to a pixel centre and two half-axis
 * vectors. Draw() computes these and calls Fill() once for the outline, if enabled, and once for
 * the shape itself. Fill() uses the backend's direct calls when the axes line up with the screen;
 * otherwise it builds points in a frame where each axis runs from -1 to 1. Both passes reuse
 * points_, so each one refills it.
 */
#include "engine/render/ShapeRenderer.h"

#include "engine/GameObject.h"
#include "engine/RenderBackend.h"

#include <algorithm>
#include <cmath>

namespace bulwark::engine {

namespace {

constexpr float kPi = 3.14159265f;

// True when u runs along screen x and v along screen y (or swapped), so the shape can
// be drawn with the axis-aligned calls.
bool AxisAligned(Vec2 u, Vec2 v) {
    // Relative tolerance with a floor of one pixel: an axis 200 pixels long may stray by 0.2
    // pixels.
    const float eps = 1e-3f;
    const auto small = [&](float a, float ref) { return std::fabs(a) <= eps * std::max(ref, 1.0f); };
    const float ru = glm::length(u), rv = glm::length(v);
    return (small(u.y, ru) && small(v.x, rv)) || (small(u.x, ru) && small(v.y, rv));
}

int ArcSegments(float radiusPixels) {
    // Segments for one quarter-circle corner: a radius of 25 pixels gives 10, and from 144 pixels
    // up the count stays at 24.
    return std::clamp(static_cast<int>(std::ceil(std::sqrt(std::max(radiusPixels, 0.0f)) * 2.0f)), 3, 24);
}

} // namespace

void ShapeRenderer::Draw(RenderBackend& backend, const ScreenMapping& mapping) {
    if (color.a <= 0 || !(size.x > 0) || !(size.y > 0)) return;
    const Transform& t = transform();
    const Quat rotation = t.rotation();
    const Vec3 scale = t.lossyScale();
    const bool xz = plane == Plane::XZ;
    // The shape's local axes in world units, then in pixels.
    const Vec3 localU(scale.x, 0, 0);
    const Vec3 localV = xz ? Vec3(0, 0, scale.z) : Vec3(0, scale.y, 0);
    const Vec3 worldU = rotation * localU, worldV = rotation * localV;
    // Dropping z flattens the shape along the view, so a tilted axis gets shorter; one seen edge
    // on is rejected by the length test below.
    const Vec2 u = mapping.ToScreenVector({worldU.x, worldU.y}), v = mapping.ToScreenVector({worldV.x, worldV.y});
    const Vec3 localCentre = xz ? Vec3(offset.x, 0, offset.y) : Vec3(offset.x, offset.y, 0);
    const Vec2 centre = mapping.ToScreen(t.TransformPoint(localCentre));
    // Half extents along u and v, in pixels.
    const Vec2 halfU = u * (size.x * 0.5f), halfV = v * (size.y * 0.5f);
    const float lu = glm::length(halfU), lv = glm::length(halfV);
    // Fill() divides by these lengths, so near-zero axes must not reach it.
    if (!(lu > 0.01f) || !(lv > 0.01f) || !std::isfinite(lu + lv)) return;
    // A length in world units along the shape, in pixels (mean of the two axes).
    const float worldToPixels = 0.5f * (lu / (size.x * 0.5f) + lv / (size.y * 0.5f));

    // Drawn first as a larger copy that the shape then covers, leaving the band visible. A
    // translucent shape lets the copy show through.
    if (properties_.outline == 1.0f && outlineWidth > 0 && properties_.outlineColor.a > 0)
        Fill(backend, centre, halfU, halfV, worldToPixels, outlineWidth * worldToPixels, properties_.outlineColor);
    Fill(backend, centre, halfU, halfV, worldToPixels, 0, color);
}

void ShapeRenderer::Fill(RenderBackend& backend, Vec2 centre, Vec2 halfU, Vec2 halfV, float worldToPixels, float grow,
                         Color c) {
    const float lu0 = glm::length(halfU), lv0 = glm::length(halfV);
    if (grow > 0) {
        // Lengthens the axis by grow pixels without turning it: 40 pixels with grow 4 is scaled by
        // 1.1 to 44.
        halfU *= (lu0 + grow) / lu0;
        halfV *= (lv0 + grow) / lv0;
    }
    const float lu = glm::length(halfU), lv = glm::length(halfV);
    const float corner = cornerRadius * worldToPixels + grow;
    // A ring grows at both its inner and outer edge, hence twice.
    const float ringWidth = thickness * worldToPixels + 2 * grow;
    if (AxisAligned(halfU, halfV)) {
        // One component of each axis is near zero here, so the sums give the half width and height
        // even after a quarter turn.
        const float hw = std::fabs(halfU.x) + std::fabs(halfV.x), hh = std::fabs(halfU.y) + std::fabs(halfV.y);
        const RectF r{centre.x - hw, centre.y - hh, 2 * hw, 2 * hh};
        switch (shape) {
        case Shape::Rect: backend.FillRect(r, c); return;
        case Shape::RoundedRect: backend.FillRoundedRect(r, corner, c); return;
        case Shape::Circle:
        case Shape::Ring:
            if (std::fabs(hw - hh) < 0.5f) {
                // The stroke is centred on its radius, so moving it in by half the width keeps the
                // outer edge: radius 50 and width 10 stroke at 45.
                const float radius = 0.5f * (hw + hh);
                if (shape == Shape::Circle) backend.FillCircle(centre, radius, c);
                else backend.StrokeCircle(centre, radius - ringWidth * 0.5f, ringWidth, c);
                return;
            }
            break; // an ellipse: outline below
        }
    }

    // Turned or stretched: build the outline in the shape's own unit frame.
    points_.clear();
    const auto at = [&](float a, float b) { return centre + halfU * a + halfV * b; };
    switch (shape) {
    case Shape::Rect:
        points_.push_back(at(-1, -1));
        points_.push_back(at(1, -1));
        points_.push_back(at(1, 1));
        points_.push_back(at(-1, 1));
        break;
    case Shape::RoundedRect: {
        // Corner radius as a fraction of the grown half axis. With size.x 1, cornerRadius 0.1, lu0
        // 50 and grow 4, that is (10 + 4) / 54, about 0.26. The clamp stops an oversized radius
        // from pushing corner centres past the middle.
        const float rw = std::clamp((cornerRadius / (size.x * 0.5f) * lu0 + grow) / lu, 0.0f, 1.0f);
        const float rh = std::clamp((cornerRadius / (size.y * 0.5f) * lv0 + grow) / lv, 0.0f, 1.0f);
        const int m = ArcSegments(corner);
        // Corner centres are listed by rising angle, so quarter k continues where the last one
        // ended and the outline never crosses itself.
        const float cx[4] = {1 - rw, -(1 - rw), -(1 - rw), 1 - rw};
        const float cy[4] = {1 - rh, 1 - rh, -(1 - rh), -(1 - rh)};
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j <= m; ++j) {
                const float a = (k + static_cast<float>(j) / m) * 0.5f * kPi;
                points_.push_back(at(cx[k] + rw * std::cos(a), cy[k] + rh * std::sin(a)));
            }
        break;
    }
    case Shape::Circle:
    case Shape::Ring: {
        // A half axis of 100 pixels gives 60 points.
        const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(std::max(lu, lv)) * 6.0f)), 12, 128);
        // A ring is drawn as its centre line, a closed thick line of the mean width.
        const bool ring = shape == Shape::Ring;
        // Multiplying by lu0 / lu cancels the growth, so the outline pass follows the same centre
        // line and only its stroke is wider. Size 1 with thickness 0.2 puts that line at 0.8 of
        // the original half axis.
        const float iu = ring ? std::max(1.0f - thickness / size.x, 0.0f) * lu0 / lu : 1.0f;
        const float iv = ring ? std::max(1.0f - thickness / size.y, 0.0f) * lv0 / lv : 1.0f;
        for (int i = 0; i < n; ++i) {
            const float a = 2 * kPi * i / n;
            points_.push_back(at(iu * std::cos(a), iv * std::sin(a)));
        }
        if (ring) {
            // Repeating the second point as well runs the line over its first segment again, so
            // the seam is joined like other corners.
            points_.push_back(points_[0]);
            points_.push_back(points_[1]);
            backend.DrawPolyline(points_.data(), static_cast<int>(points_.size()), ringWidth, c);
            return;
        }
        break;
    }
    }
    // Needs a convex outline, which all shapes reaching this call have; rings have already
    // returned.
    backend.FillConvexPolygon(points_.data(), static_cast<int>(points_.size()), c);
}

} // namespace bulwark::engine
