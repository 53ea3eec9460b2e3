/*
 * Renders antialiased discs and rings into white textures whose alpha is the coverage, and caches
 * them by quantised size. Disc and Ring round their measurements to quarter pixels, pack them into
 * a key and go through Get, which returns the cached stamp or makes a new one. The cache is
 * bounded by entries and by pixels, and evicts the least recently used stamp first. A returned
 * pointer refers into nodes_, so it holds only until a later request evicts that entry.
 */
#include "platform/ShapeStamps.h"

#include "engine/Log.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace bulwark::platform {

namespace {

constexpr int kSubsamples = 8; // per axis, for pixels the outline crosses

// Fraction of the pixel at offset (x, y) from the centre (its centre at x+0.5, y+0.5)
// that lies within inner <= distance <= outer.
float Coverage(float x, float y, float inner, float outer) {
    const float cx = x + 0.5f, cy = y + 0.5f;
    const float d = std::sqrt(cx * cx + cy * cy);
    // Half a pixel's diagonal, rounded up, so the two shortcuts below accept only pixels wholly
    // outside or wholly inside. The rest are sampled on the 8x8 grid, giving coverage in steps of
    // 1/64.
    constexpr float kHalfDiagonal = 0.7072f;
    if (d + kHalfDiagonal < inner || d - kHalfDiagonal > outer) return 0.0f;
    if (d - kHalfDiagonal >= inner && d + kHalfDiagonal <= outer) return 1.0f;
    const float inner2 = inner * inner, outer2 = outer * outer;
    int hits = 0;
    for (int sy = 0; sy < kSubsamples; ++sy) {
        const float py = y + (sy + 0.5f) / kSubsamples;
        for (int sx = 0; sx < kSubsamples; ++sx) {
            const float px = x + (sx + 0.5f) / kSubsamples;
            const float d2 = px * px + py * py;
            hits += d2 >= inner2 && d2 <= outer2;
        }
    }
    return static_cast<float>(hits) / (kSubsamples * kSubsamples);
}

} // namespace

ShapeStamps::ShapeStamps(SDL_Renderer* renderer, std::size_t maxEntries, std::size_t maxPixels)
    : renderer_(renderer), maxEntries_(std::max<std::size_t>(maxEntries, 1)), maxPixels_(maxPixels) {
    // nodes_ never grows past maxEntries_, so this reserve keeps it from reallocating and moving
    // stamps that callers still hold.
    nodes_.reserve(maxEntries_);
    map_.reserve(maxEntries_);
}

ShapeStamps::~ShapeStamps() {
    for (Node& n : nodes_)
        if (n.stamp.texture) SDL_DestroyTexture(n.stamp.texture);
}

const ShapeStamps::Stamp* ShapeStamps::Disc(float radius) {
    // Written as !(radius > 0) so that NaN is refused too.
    if (!(radius > 0) || radius > kMaxRadius) return nullptr;
    // A radius of 5.1 gives r4 = 20 and is drawn as 5.0; tiny radii become 0.25. Nearby sizes thus
    // share one stamp.
    const long r4 = std::max(std::lround(radius * 4.0f), 1L);
    return Get(static_cast<std::uint64_t>(r4) << 1, 0.0f, r4 / 4.0f);
}

const ShapeStamps::Stamp* ShapeStamps::Ring(float radius, float thickness) {
    if (!(radius > 0) || !(thickness > 0) || radius + thickness * 0.5f > kMaxRadius) return nullptr;
    const long r4 = std::lround(radius * 4.0f), t4 = std::max(std::lround(thickness * 4.0f), 1L);
    // Radius 5 with thickness 2 gives r4 = 20 and t4 = 8, so inner is 4 and outer 6. With radius 1
    // and thickness 3, inner is -0.5: the hole has closed and a disc of 2.5 is drawn.
    const float inner = (r4 - t4 * 0.5f) / 4.0f, outer = (r4 + t4 * 0.5f) / 4.0f;
    if (inner <= 0) return Disc(outer);
    // Bit 0 tells rings from discs, and thickness starts at bit 24, so the doubled r4 must stay
    // below that bit.
    return Get((static_cast<std::uint64_t>(r4) << 1) | (static_cast<std::uint64_t>(t4) << 24) | 1u, inner, outer);
}

bool ShapeStamps::EvictOne() {
    std::size_t oldest = nodes_.size();
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].used && (oldest == nodes_.size() || nodes_[i].lastUse < nodes_[oldest].lastUse)) oldest = i;
    if (oldest == nodes_.size()) return false;
    Node& n = nodes_[oldest];
    if (n.stamp.texture) SDL_DestroyTexture(n.stamp.texture);
    pixels_ -= n.pixels;
    map_.erase(n.key);
    n = {};
    return true;
}

const ShapeStamps::Stamp* ShapeStamps::Get(std::uint64_t key, float inner, float outer) {
    if (auto it = map_.find(key); it != map_.end()) {
        Node& n = nodes_[it->second];
        n.lastUse = ++clock_;
        // A failed texture is not retried on each request; its empty entry answers null until it
        // is evicted.
        return n.stamp.texture ? &n.stamp : nullptr;
    }
    // The extra pixel leaves a transparent border. An outer radius of 5.25 gives half 7 and side
    // 14, with the centre on the corner between four pixels, which the mirroring below relies on.
    const int half = static_cast<int>(std::ceil(outer)) + 1;
    const int side = 2 * half;
    const std::size_t need = static_cast<std::size_t>(side) * side;
    // A stamp larger than the whole pixel budget empties the cache, then EvictOne returns false
    // and the stamp is made anyway.
    while ((map_.size() >= maxEntries_ || pixels_ + need > maxPixels_) && EvictOne()) {
    }

    std::size_t slot = 0;
    while (slot < nodes_.size() && nodes_[slot].used) ++slot;
    if (slot == nodes_.size()) nodes_.emplace_back();
    Node& node = nodes_[slot];
    node = {};
    node.used = true;
    node.key = key;
    node.lastUse = ++clock_;
    map_.emplace(key, slot);

    // One quadrant is computed and mirrored into the other three.
    scratch_.assign(need, 0);
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x) {
            const float c = Coverage(static_cast<float>(x), static_cast<float>(y), inner, outer);
            const Uint32 pixel = (static_cast<Uint32>(std::lround(c * 255.0f)) << 24) | 0x00FFFFFFu;
            // With half 7, x = 2 lands in columns 9 and 4, equally far from the centre line.
            scratch_[(half + y) * side + half + x] = pixel;
            scratch_[(half + y) * side + half - 1 - x] = pixel;
            scratch_[(half - 1 - y) * side + half + x] = pixel;
            scratch_[(half - 1 - y) * side + half - 1 - x] = pixel;
        }
    ++generated_;
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, side, side);
    if (!texture) {
        engine::Log::Error("Render: cannot make a " + std::to_string(side) + " px shape texture: " + SDL_GetError());
        return nullptr; // remembered as failed: the key stays mapped to an empty node
    }
    SDL_UpdateTexture(texture, nullptr, scratch_.data(), side * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    node.stamp.texture = texture;
    node.stamp.half = half;
    // The mask is the same alpha, one byte a pixel and `side` bytes a row, for blending without
    // the texture.
    if (keepMasks_) {
        node.stamp.mask.resize(need);
        for (std::size_t i = 0; i < need; ++i) node.stamp.mask[i] = static_cast<std::uint8_t>(scratch_[i] >> 24);
    }
    node.pixels = need;
    pixels_ += need;
    return &node.stamp;
}

} // namespace bulwark::platform
