/*
 * Cuts each shape into triangles, appending vertices through Add and indices through Tri or Quad,
 * with full-alpha triangles in solid_ and edge triangles in fringe_. Indices count from the start
 * of the shared vertex list, so shapes pile up in one batch until Clear. RoundedRect hands nearly
 * square corners to ConvexPolygon, while Ring and Polyline use Circle for closed holes and sharp
 * joints. Pixel offset, texture coordinate and fringe width are read while a shape is added, so
 * they must be set beforehand.
 */
#include "platform/ShapeTessellator.h"

#include <algorithm>
#include <cmath>

namespace bulwark::platform {

using engine::RectF;
using engine::Vec2;

namespace {

constexpr float kPi = 3.14159265358979f;

SDL_Color Transparent(SDL_Color c) { return {c.r, c.g, c.b, 0}; }

SDL_Color ScaleAlpha(SDL_Color c, float f) {
    c.a = static_cast<Uint8>(std::lround(std::clamp(f, 0.0f, 1.0f) * c.a));
    return c;
}

// An edge running right, (1, 0), gives (0, -1): up on screen, and so outward when the outline runs
// clockwise.
Vec2 Perp(Vec2 d) { return {d.y, -d.x}; }

// Offset of a joint between edges with unit normals a and b that keeps both edges at
// unit distance, its length capped at `limit` for sharp corners.
Vec2 Miter(Vec2 a, Vec2 b, float limit) {
    // The sum of two unit normals has length 2 cos(half the turn). At a right angle that is 1.414,
    // so cosHalf is 0.707 and the offset becomes 1.414 long, which moves both edges by exactly 1.
    const Vec2 sum = a + b;
    const float len = glm::length(sum);
    if (len < 1e-3f) return b; // folds straight back: no miter exists
    const float cosHalf = len * 0.5f;
    return sum / len * std::min(1.0f / cosHalf, limit);
}

// Unit directions around a circle by rotation recurrence (no sin/cos per vertex).
template <typename F>
void ForEachDirection(float startAngle, float step, int count, F&& f) {
    double c = std::cos(startAngle), s = std::sin(startAngle);
    const double cs = std::cos(step), ss = std::sin(step);
    for (int i = 0; i < count; ++i) {
        f(i, Vec2{static_cast<float>(c), static_cast<float>(s)});
        const double nc = c * cs - s * ss;
        s = s * cs + c * ss;
        c = nc;
    }
}

} // namespace

int ShapeTessellator::CircleSegments(float radius) {
    if (!(radius > 0.25f)) return 8;
    // A chord spanning twice the angle `half` sags radius * (1 - cos(half)) from its arc; setting
    // that to 0.25 gives this acos. Radius 10 gives 0.224 rad and 15 segments, rounded up to 16.
    const float half = std::acos(std::clamp(1.0f - 0.25f / radius, -1.0f, 1.0f));
    int n = half > 0 ? static_cast<int>(std::ceil(kPi / half)) : 256;
    n = std::clamp(n, 8, 256);
    return (n + 3) / 4 * 4;
}

void ShapeTessellator::Clear() {
    vertices_.clear();
    solid_.clear();
    fringe_.clear();
}

int ShapeTessellator::Add(Vec2 p, SDL_Color c) {
    vertices_.push_back(SDL_Vertex{{p.x + offset_, p.y + offset_}, c, uv_});
    return static_cast<int>(vertices_.size()) - 1;
}

void ShapeTessellator::Tri(std::vector<int>& list, int a, int b, int c) {
    list.push_back(a);
    list.push_back(b);
    list.push_back(c);
}

void ShapeTessellator::Quad(std::vector<int>& list, int a, int b, int c, int d) {
    Tri(list, a, b, c);
    Tri(list, a, c, d);
}

// Emits a centre vertex, then an inner and an outer vertex per direction. The fade for tiny discs
// meets full alpha at radius 0.5, and radius 0.25 keeps a quarter of it.
void ShapeTessellator::Circle(Vec2 centre, float radius, SDL_Color color) {
    if (!(radius > 0) || color.a == 0) return;
    // Below a pixel the disc fades out by area instead of shrinking to nothing.
    if (radius < 0.5f) color = ScaleAlpha(color, radius * radius * 4.0f);
    // Once the radius is no more than the half fringe, the inner ring collapses onto the centre;
    // the solid fan would have no area and is skipped.
    const float inner = std::max(radius - halfFringe_, 0.0f), outer = radius + halfFringe_;
    const int n = CircleSegments(radius);
    const int c = Add(centre, color);
    const int first = static_cast<int>(vertices_.size());
    const SDL_Color clear = Transparent(color);
    ForEachDirection(0.0f, 2 * kPi / n, n, [&](int, Vec2 d) {
        Add(centre + d * inner, color);
        Add(centre + d * outer, clear);
    });
    for (int i = 0; i < n; ++i) {
        const int in0 = first + 2 * i, out0 = in0 + 1;
        const int in1 = first + 2 * ((i + 1) % n), out1 = in1 + 1;
        if (inner > 0) Tri(solid_, c, in0, in1);
        Quad(fringe_, in0, out0, out1, in1);
    }
}

void ShapeTessellator::Ring(Vec2 centre, float radius, float thickness, SDL_Color color) {
    if (!(thickness > 0) || !(radius > 0) || color.a == 0) return;
    const float ri = radius - thickness * 0.5f, ro = radius + thickness * 0.5f;
    if (ri <= halfFringe_) { // the hole has closed: a disc
        Circle(centre, ro, color);
        return;
    }
    float radii[4] = {ri - halfFringe_, ri + halfFringe_, ro - halfFringe_, ro + halfFringe_};
    // With a half fringe of 0.5, a thickness of 0.25 would make the two fades cross; the colour
    // drops to a quarter alpha and both middle radii meet on the centre line, leaving no solid
    // band.
    if (radii[1] > radii[2]) { // thinner than the fringe: a faint ring of fringe width
        color = ScaleAlpha(color, thickness / (2 * halfFringe_));
        radii[0] = radius - halfFringe_;
        radii[1] = radii[2] = radius;
        radii[3] = radius + halfFringe_;
    }
    const float s0 = radii[1], s1 = radii[2];
    const SDL_Color colors[4] = {Transparent(color), color, color, Transparent(color)};
    const int n = CircleSegments(ro);
    const int first = static_cast<int>(vertices_.size());
    ForEachDirection(0.0f, 2 * kPi / n, n, [&](int, Vec2 d) {
        for (int k = 0; k < 4; ++k) Add(centre + d * radii[k], colors[k]);
    });
    for (int i = 0; i < n; ++i) {
        const int a = first + 4 * i, b = first + 4 * ((i + 1) % n);
        Quad(fringe_, a, a + 1, b + 1, b);
        if (s1 > s0) Quad(solid_, a + 1, a + 2, b + 2, b + 1);
        Quad(fringe_, a + 2, a + 3, b + 3, b + 2);
    }
}

void ShapeTessellator::RoundedRect(RectF rect, float radius, SDL_Color color) {
    if (!(rect.w > 0) || !(rect.h > 0) || color.a == 0) return;
    // Capping at half the shorter side keeps opposite corners from overlapping: a 100 x 20
    // rectangle with radius 50 gets radius 10 and round ends.
    const float r = std::clamp(radius, 0.0f, std::min(rect.w, rect.h) * 0.5f);
    // Below this the inner arc radius would be negative.
    if (r < halfFringe_) {
        const Vec2 corners[4] = {{rect.x, rect.y}, {rect.x + rect.w, rect.y},
                                 {rect.x + rect.w, rect.y + rect.h}, {rect.x, rect.y + rect.h}};
        ConvexPolygon(corners, 4, color);
        return;
    }
    // Corner arc centres clockwise on screen from the top-left, and each arc's start angle
    // (y points down, so 270 degrees is up).
    const Vec2 centres[4] = {{rect.x + r, rect.y + r}, {rect.x + rect.w - r, rect.y + r},
                             {rect.x + rect.w - r, rect.y + rect.h - r}, {rect.x + r, rect.y + rect.h - r}};
    const float starts[4] = {kPi, 1.5f * kPi, 0.0f, 0.5f * kPi};
    const int m = std::max(CircleSegments(r) / 4, 2); // segments per corner
    const float inner = r - halfFringe_, outer = r + halfFringe_;
    const SDL_Color clear = Transparent(color);

    int centreIndex[4], arcFirst[4];
    for (int k = 0; k < 4; ++k) {
        centreIndex[k] = Add(centres[k], color);
        arcFirst[k] = static_cast<int>(vertices_.size());
        // m segments need m + 1 directions, so that each arc has vertices at both its end points,
        // where the straight edges attach.
        ForEachDirection(starts[k], 0.5f * kPi / m, m + 1, [&](int, Vec2 d) {
            Add(centres[k] + d * inner, color);
            Add(centres[k] + d * outer, clear);
        });
    }
    Quad(solid_, centreIndex[0], centreIndex[1], centreIndex[2], centreIndex[3]);
    for (int k = 0; k < 4; ++k) {
        const int next = (k + 1) % 4;
        for (int j = 0; j < m; ++j) {
            const int in0 = arcFirst[k] + 2 * j, in1 = in0 + 2;
            Tri(solid_, centreIndex[k], in0, in1);
            Quad(fringe_, in0, in0 + 1, in1 + 1, in1);
        }
        // The straight edge from this corner's last arc point to the next corner's first.
        const int lastIn = arcFirst[k] + 2 * m, nextIn = arcFirst[next];
        Quad(solid_, centreIndex[k], lastIn, nextIn, centreIndex[next]);
        Quad(fringe_, lastIn, lastIn + 1, nextIn + 1, nextIn);
    }
}

// Accepts either winding and fans the solid part out from the average of the corners, which lies
// inside because the shape is convex. The checks all come before the first Add, so a rejected
// polygon adds no vertices or triangles.
void ShapeTessellator::ConvexPolygon(const Vec2* points, int count, SDL_Color color) {
    if (!points || count < 3 || color.a == 0) return;
    scratch_.clear();
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return;
        // Nearly equal neighbours are dropped because a zero-length edge has no direction to
        // normalise.
        if (scratch_.empty() || glm::distance(scratch_.back(), points[i]) > 1e-4f) scratch_.push_back(points[i]);
    }
    while (scratch_.size() > 1 && glm::distance(scratch_.back(), scratch_.front()) <= 1e-4f) scratch_.pop_back();
    const int n = static_cast<int>(scratch_.size());
    if (n < 3) return;
    float area2 = 0;
    Vec2 centroid{0, 0};
    for (int i = 0; i < n; ++i) {
        const Vec2 a = scratch_[i], b = scratch_[(i + 1) % n];
        // Shoelace sum, twice the signed area: positive when the points run clockwise on screen.
        // Its sign turns the normals outward for both windings.
        area2 += a.x * b.y - b.x * a.y;
        centroid += a;
    }
    if (std::fabs(area2) < 1e-6f) return;
    centroid /= static_cast<float>(n);
    const float sign = area2 > 0 ? 1.0f : -1.0f;

    // Outward edge normals, then mitred vertex offsets (bounded for needle-sharp corners).
    scratchNormals_.resize(n);
    for (int i = 0; i < n; ++i)
        scratchNormals_[i] = sign * Perp(glm::normalize(scratch_[(i + 1) % n] - scratch_[i]));
    const int c = Add(centroid, color);
    const int first = static_cast<int>(vertices_.size());
    const SDL_Color clear = Transparent(color);
    for (int i = 0; i < n; ++i) {
        // For a square's top-left corner the edge normals (-1, 0) and (0, -1) give (-0.5, -0.5) at
        // a half fringe of 0.5, so both edges fade over one pixel.
        const Vec2 off = Miter(scratchNormals_[(i + n - 1) % n], scratchNormals_[i], 3.0f) * halfFringe_;
        Add(scratch_[i] - off, color);
        Add(scratch_[i] + off, clear);
    }
    for (int i = 0; i < n; ++i) {
        const int in0 = first + 2 * i, in1 = first + 2 * ((i + 1) % n);
        Tri(solid_, c, in0, in1);
        Quad(fringe_, in0, in0 + 1, in1 + 1, in1);
    }
}

// The open path is built from rows of four vertices across the line, joined by `segment`; the
// first and last rows are cut square, with no fringe across the ends.
void ShapeTessellator::Polyline(const Vec2* points, int count, float width, SDL_Color color) {
    if (!points || count < 2 || !(width > 0) || color.a == 0) return;
    scratch_.clear();
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return;
        if (scratch_.empty() || glm::distance(scratch_.back(), points[i]) > 1e-4f) scratch_.push_back(points[i]);
    }
    const int n = static_cast<int>(scratch_.size());
    if (n < 2) return;
    if (width < 2 * halfFringe_) color = ScaleAlpha(color, width / (2 * halfFringe_));
    // Width 3 with a half fringe of 0.5 gives core 1 and outer 2. Width 0.5 gives core 0 and outer
    // 1, with the line's alpha halved above instead.
    const float core = std::max(width * 0.5f - halfFringe_, 0.0f), outer = core + 2 * halfFringe_;

    // Segment normals, kept in scratchNormals_[0 .. n-2].
    scratchNormals_.resize(n);
    for (int i = 0; i + 1 < n; ++i) scratchNormals_[i] = Perp(glm::normalize(scratch_[i + 1] - scratch_[i]));

    const SDL_Color clear = Transparent(color);
    auto row = [&](Vec2 p, Vec2 off) {
        const int r = Add(p - off * outer, clear);
        Add(p - off * core, color);
        Add(p + off * core, color);
        Add(p + off * outer, clear);
        return r;
    };
    auto segment = [&](int a, int b) { // rows a (start) and b (end)
        Quad(fringe_, a, b, b + 1, a + 1);
        if (core > 0) Quad(solid_, a + 1, b + 1, b + 2, a + 2);
        Quad(fringe_, a + 2, b + 2, b + 3, a + 3);
    };
    // Each joint either shares one mitred row between its two segments or, past a right
    // angle, ends one segment square, starts the next square and fills the gap round.
    constexpr float kMiterLimit = 1.42f;
    int start = row(scratch_[0], scratchNormals_[0]);
    for (int i = 1; i < n; ++i) {
        const Vec2 p = scratch_[i];
        if (i == n - 1) {
            segment(start, row(p, scratchNormals_[i - 1]));
            break;
        }
        const Vec2 a = scratchNormals_[i - 1], b = scratchNormals_[i];
        const Vec2 sum = a + b;
        const float cosHalf = glm::length(sum) * 0.5f;
        // cosHalf is 0.707 at a right angle, and 0.707 * 1.42 = 1.004 still passes; sharper turns
        // fail. Passing also keeps cosHalf well above zero for the divisions below.
        if (cosHalf * kMiterLimit >= 1.0f) {
            const int shared = row(p, sum / (2 * cosHalf) * (1.0f / cosHalf));
            segment(start, shared);
            start = shared;
        } else {
            segment(start, row(p, a));
            start = row(p, b);
            Circle(p, width * 0.5f, color);
        }
    }
}

} // namespace bulwark::platform
