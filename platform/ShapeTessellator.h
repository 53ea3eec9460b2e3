#pragma once
// Turns shapes into SDL triangle lists with anti-aliased edges: every outline gets a
// fringe (one pixel wide unless set) whose outer vertices are transparent, so the rasteriser's colour
// interpolation fades the edge. Triangles are split in two index lists: "solid" ones
// (all vertices at the shape's alpha) and "fringe" ones, so a caller can draw opaque
// interiors without blending and only blend the edges.
//
// Buffers are kept between calls; Clear() empties them without freeing, so a frame of
// steady drawing allocates nothing. Interiors are cut into triangles with small bounding
// boxes (fans around arc centres), which the software rasteriser walks fastest.
#include "engine/Math.h"

#include <SDL.h>

#include <vector>

namespace bulwark::platform {

class ShapeTessellator {
public:
    // Added to every vertex: the software renderer truncates positions to whole pixels,
    // so +0.5 makes it round instead.
    void SetPixelOffset(float offset) { offset_ = offset; }
    // Texture coordinate given to every vertex (the centre of a 1x1 white texture).
    void SetTexCoord(float u, float v) { uv_ = {u, v}; }
    // Half the width of the faded edge band, centred on the outline (0.5: one pixel).
    void SetHalfFringe(float halfWidth) { halfFringe_ = halfWidth; }

    void Clear();
    bool Empty() const { return solid_.empty() && fringe_.empty(); }

    void Circle(engine::Vec2 centre, float radius, SDL_Color color);
    void Ring(engine::Vec2 centre, float radius, float thickness, SDL_Color color);
    void RoundedRect(engine::RectF rect, float radius, SDL_Color color);
    void ConvexPolygon(const engine::Vec2* points, int count, SDL_Color color);
    void Polyline(const engine::Vec2* points, int count, float width, SDL_Color color);

    const std::vector<SDL_Vertex>& Vertices() const { return vertices_; }
    const std::vector<int>& SolidIndices() const { return solid_; }
    const std::vector<int>& FringeIndices() const { return fringe_; }

    // Segments for a full circle of this radius: the chord stays within a quarter pixel
    // of the arc. Always a multiple of 4 (rounded-rect corners take a quarter each).
    static int CircleSegments(float radius);

private:
    int Add(engine::Vec2 p, SDL_Color c);
    void Tri(std::vector<int>& list, int a, int b, int c);
    void Quad(std::vector<int>& list, int a, int b, int c, int d); // a-b-c-d around

    std::vector<SDL_Vertex> vertices_;
    std::vector<int> solid_, fringe_;
    std::vector<engine::Vec2> scratch_, scratchNormals_;
    float offset_ = 0;
    float halfFringe_ = 0.5f;
    SDL_FPoint uv_{0, 0};
};

} // namespace bulwark::platform
