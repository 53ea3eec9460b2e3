#pragma once
// Pre-computed anti-aliased discs and rings as white textures whose alpha is the exact
// pixel coverage, for one SDL_Renderer. Drawn 1:1 at whole-pixel positions and tinted,
// they give clean edges on every renderer, including the software one, whose triangle
// rasteriser only takes whole-pixel vertices and cannot shade an edge precisely.
//
// A stamp is a square texture of 2*half pixels with the shape centred on the corner
// between its four middle pixels, so a quarter of it is a rounded-rect corner. Radii
// and thicknesses are quantised to a quarter pixel; stamps are generated on first use
// and the least recently used ones are dropped beyond `maxEntries` or `maxPixels`.
// Shapes larger than kMaxRadius get no stamp (callers fall back to triangles).
#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace bulwark::platform {

class ShapeStamps {
public:
    static constexpr float kMaxRadius = 256.0f;

    struct Stamp {
        SDL_Texture* texture = nullptr;
        int half = 0; // the texture is 2*half square; the centre is at (half, half)
        // The coverage, 2*half square, kept only with SetKeepMasks(true).
        std::vector<std::uint8_t> mask;
    };

    ShapeStamps(SDL_Renderer* renderer, std::size_t maxEntries = 512, std::size_t maxPixels = std::size_t{8} << 20);
    ~ShapeStamps();
    ShapeStamps(const ShapeStamps&) = delete;
    ShapeStamps& operator=(const ShapeStamps&) = delete;

    // nullptr when the shape is too large, degenerate or the texture failed.
    const Stamp* Disc(float radius);
    const Stamp* Ring(float radius, float thickness);

    // Also keep each stamp's coverage, for a caller that blends it itself.
    void SetKeepMasks(bool keep) { keepMasks_ = keep; }

    std::size_t Count() const { return map_.size(); }
    std::uint64_t Generated() const { return generated_; }

private:
    struct Node {
        Stamp stamp;
        std::uint64_t key = 0;
        std::uint64_t lastUse = 0;
        std::size_t pixels = 0;
        bool used = false; // mapped (a failed stamp stays mapped with no texture)
    };

    const Stamp* Get(std::uint64_t key, float inner, float outer);
    bool EvictOne();

    SDL_Renderer* renderer_;
    std::size_t maxEntries_, maxPixels_;
    std::size_t pixels_ = 0;
    std::unordered_map<std::uint64_t, std::size_t> map_;
    std::vector<Node> nodes_;
    std::vector<Uint32> scratch_;
    std::uint64_t clock_ = 0, generated_ = 0;
    bool keepMasks_ = false;
};

} // namespace bulwark::platform
