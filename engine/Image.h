#pragma once
// An RGBA8 picture in memory: rows top to bottom, 4 bytes per pixel (r, g, b, a), no
// padding. Used for downloaded pictures, screenshots and render-to-image.
//
// Version() identifies the pixel contents: every construction, copy and change takes
// a fresh, never reused number, so caches keyed by (address, version) can tell a
// changed or replaced image from the one they uploaded. Writes through MutablePixels()
// or SetPixel()/Fill()/Resize() take a new version; after writing through a pointer
// kept from earlier, call MarkChanged().
//
// Decode() accepts PNG and JPEG only and checks the size in the file header before it
// decodes, so a hostile file cannot make it allocate more than `maxPixels` pixels. PNG
// is read straight into the image's pixels, and the PNG library's warnings about a
// damaged but readable file stay out of the terminal.
#include "engine/Math.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bulwark::engine {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend constexpr bool operator==(const Rgba8&, const Rgba8&) = default;
};

// 0..1 colour channels to bytes, rounded and clamped.
Rgba8 ToRgba8(Color c);

class Image {
public:
    Image();
    Image(int width, int height, Color fill = {0, 0, 0, 0});
    Image(const Image& other);
    Image(Image&& other) noexcept;
    Image& operator=(const Image& other);
    Image& operator=(Image&& other) noexcept;
    ~Image() = default;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    std::uint64_t Version() const { return version_; }

    const std::uint8_t* Pixels() const { return pixels_.data(); }
    std::uint8_t* MutablePixels();
    void MarkChanged();

    // Negative sizes count as 0. Contents are replaced by `fill`.
    void Resize(int width, int height, Color fill = {0, 0, 0, 0});
    void Fill(Color color);
    // Out-of-range coordinates read as transparent black and write nothing.
    Rgba8 PixelAt(int x, int y) const;
    void SetPixel(int x, int y, Rgba8 value);

    // Writes a PNG file. Logs the reason and returns false on failure (empty image,
    // unwritable path).
    bool SavePNG(const std::string& path) const;

    // PNG or JPEG bytes to an image, or nullopt with a logged reason (not an image,
    // damaged, or more than `maxPixels` pixels).
    static std::optional<Image> Decode(std::span<const std::uint8_t> bytes, int maxPixels);
    // The same, also bounded to `maxSide` pixels per side, logging nothing: on nullopt
    // `error` says why. Safe on any thread once SDL_image is initialised.
    static std::optional<Image> Decode(std::span<const std::uint8_t> bytes, int maxPixels, int maxSide,
                                       std::string& error);

    // `source` scaled down to fit inside `box`, keeping its aspect, each pixel the
    // alpha-weighted mean of the pixels it covers; `source` itself when it fits already.
    static Image FitWithin(Image&& source, IVec2 box);

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_;
};

} // namespace bulwark::engine
