#pragma once
// Rendered strings as textures, for one SDL_Renderer. Strings are rasterised once in
// white at a bucketed font size and tinted when drawn (colour and alpha modulation), so
// colour changes and small size changes never re-render. At most `capacity` strings are
// kept; the least recently used one is dropped first. A lookup of a cached string
// allocates nothing.
//
// A font that cannot be opened is logged once as an error; the other weight stands in
// for it, and with neither font every lookup returns nullptr (text is not drawn).
#include "engine/RenderBackend.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bulwark::platform {

class TextCache {
public:
    struct Entry {
        SDL_Texture* texture = nullptr; // nullptr: the string could not be rendered
        int width = 0, height = 0;      // pixels at the bucket size
        // Coverage per pixel with a one-pixel empty border, (width + 2) x (height + 2),
        // kept only with SetKeepMasks(true).
        std::vector<std::uint8_t> mask;
        // The part of the string's box that has any coverage, in its pixels (x0, y0
        // inclusive, x1, y1 exclusive); empty when nothing is covered.
        int inkX0 = 0, inkY0 = 0, inkX1 = 0, inkY1 = 0;
    };

    TextCache(SDL_Renderer* renderer, const std::string& regularFontPath, const std::string& boldFontPath,
              std::size_t capacity);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The size strings are rasterised at for a requested pixel height: whole pixels for
    // small text, coarser steps for large text (drawn scaled by pixelHeight / bucket).
    static int BucketFor(float pixelHeight);

    // The string at `bucket` pixels; nullptr for empty text or without fonts. The entry
    // stays valid until the next Get(). `align` matters only for multi-line text.
    const Entry* Get(std::string_view utf8, int bucket, bool bold, engine::TextAlign align);

    // Height of one line relative to the font size.
    float LineHeightRatio() const { return lineHeightRatio_; }
    bool HasFont() const { return regular_ || bold_; }
    std::size_t Count() const { return map_.size(); }
    std::size_t Capacity() const { return capacity_; }
    // How many strings were rasterised since creation (cache misses).
    std::uint64_t Rasterisations() const { return rasterisations_; }
    void Clear();
    // Also keep each string's coverage mask, for a caller that blends text itself.
    void SetKeepMasks(bool keep) { keepMasks_ = keep; }

private:
    struct Key {
        std::string text;
        int bucket;
        std::uint8_t flags;
    };
    struct KeyView {
        std::string_view text;
        int bucket;
        std::uint8_t flags;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const KeyView& k) const;
        std::size_t operator()(const Key& k) const { return (*this)(KeyView{k.text, k.bucket, k.flags}); }
    };
    struct Equal {
        using is_transparent = void;
        static KeyView View(const Key& k) { return {k.text, k.bucket, k.flags}; }
        static const KeyView& View(const KeyView& k) { return k; }
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            const KeyView& x = View(a);
            const KeyView& y = View(b);
            return x.bucket == y.bucket && x.flags == y.flags && x.text == y.text;
        }
    };
    struct Node {
        Entry entry;
        const Key* key = nullptr; // the map's key, for eviction
        int prev = -1, next = -1;
    };

    TTF_Font* FontFor(bool bold, int bucket);
    SDL_Texture* Rasterise(const std::string& text, int bucket, bool bold, engine::TextAlign align, Entry& out);
    void Unlink(int i);
    void PushFront(int i);

    SDL_Renderer* renderer_;
    TTF_Font* regular_ = nullptr;
    TTF_Font* bold_ = nullptr;
    int regularSize_ = 0, boldSize_ = 0;
    bool ttfStarted_ = false;
    float lineHeightRatio_ = 1.17f;
    std::size_t capacity_;
    std::unordered_map<Key, int, Hash, Equal> map_;
    std::vector<Node> nodes_;
    int head_ = -1, tail_ = -1;
    std::uint64_t rasterisations_ = 0;
    bool keepMasks_ = false;
};

} // namespace bulwark::platform
