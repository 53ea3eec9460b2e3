/*
 * Keeps strings drawn by SDL_ttf as textures in a least-recently-used cache. Get looks up the
 * text, size bucket and style flags in map_, which yields an index into nodes_; the nodes also
 * form a list linked by index, from head_ (latest use) to tail_ (next to go). A hit moves its node
 * to the front; a miss takes over the tail's node, or a new one while there is room, and has
 * Rasterise fill it. Map, nodes and list must change together.
 */
#include "platform/TextCache.h"

#include "engine/Log.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace bulwark::platform {

using engine::Log;
using engine::TextAlign;

namespace {

constexpr int kOpenSize = 64;
constexpr std::uint8_t kBold = 1;

TTF_Font* OpenFont(const std::string& path) {
    TTF_Font* font = TTF_OpenFont(path.c_str(), kOpenSize);
    if (!font) Log::Error("Text: cannot open font " + path + " (" + TTF_GetError() + "); text in this weight falls back");
    return font;
}

} // namespace

// Stored keys hash through this overload too, so a lookup by view finds the same bucket without
// building a string.
std::size_t TextCache::Hash::operator()(const KeyView& k) const {
    const std::size_t h = std::hash<std::string_view>{}(k.text);
    return h ^ (static_cast<std::size_t>(k.bucket) * 0x9E3779B97F4A7C15ull + k.flags + (h << 6) + (h >> 2));
}

TextCache::TextCache(SDL_Renderer* renderer, const std::string& regularFontPath, const std::string& boldFontPath,
                     std::size_t capacity)
    : renderer_(renderer), capacity_(std::max<std::size_t>(capacity, 1)) {
    // On failure both fonts stay null, so HasFont is false and Get returns before using them.
    if (TTF_Init() != 0) {
        Log::Error(std::string("Text: font engine failed to start (") + TTF_GetError() + "); text will not be drawn");
        return;
    }
    ttfStarted_ = true;
    regular_ = OpenFont(regularFontPath);
    bold_ = OpenFont(boldFontPath);
    regularSize_ = boldSize_ = kOpenSize;
    if (!regular_ && !bold_) Log::Error("Text: no font could be opened; text will not be drawn");
    // Measured before any resize, while the font is still at kOpenSize: a height of 75 gives 75 /
    // 64 = 1.17.
    if (TTF_Font* f = regular_ ? regular_ : bold_) lineHeightRatio_ = static_cast<float>(TTF_FontHeight(f)) / kOpenSize;
    nodes_.reserve(capacity_);
    map_.reserve(capacity_);
}

TextCache::~TextCache() {
    Clear();
    if (regular_) TTF_CloseFont(regular_);
    if (bold_) TTF_CloseFont(bold_);
    if (ttfStarted_) TTF_Quit();
}

int TextCache::BucketFor(float pixelHeight) {
    if (!(pixelHeight > 0)) return 6;
    // The cap keeps an infinite height within integer range. Larger sizes round to steps: 34 gives
    // 36 / 4 * 4 = 36, 130 gives 138 / 16 * 16 = 128, and 300 ends at 256.
    const int s = static_cast<int>(std::lround(std::min(pixelHeight, 4096.0f)));
    if (s <= 6) return 6;
    if (s <= 32) return s;
    if (s <= 128) return (s + 2) / 4 * 4;
    return std::min((s + 8) / 16 * 16, 256);
}

void TextCache::Clear() {
    for (Node& n : nodes_)
        if (n.entry.texture) SDL_DestroyTexture(n.entry.texture);
    nodes_.clear();
    map_.clear();
    head_ = tail_ = -1;
}

// The node must be in the list: a missing neighbour is taken to mean it was at that end, so head_
// or tail_ moves.
void TextCache::Unlink(int i) {
    Node& n = nodes_[i];
    if (n.prev >= 0) nodes_[n.prev].next = n.next; else head_ = n.next;
    if (n.next >= 0) nodes_[n.next].prev = n.prev; else tail_ = n.prev;
    n.prev = n.next = -1;
}

void TextCache::PushFront(int i) {
    Node& n = nodes_[i];
    n.prev = -1;
    n.next = head_;
    if (head_ >= 0) nodes_[head_].prev = i;
    head_ = i;
    if (tail_ < 0) tail_ = i;
}

// Needs at least one open font, which Get checks. The size is recorded only after a successful
// change, so a failed one is tried again on the next call.
TTF_Font* TextCache::FontFor(bool bold, int bucket) {
    const bool useBold = bold ? bold_ != nullptr : regular_ == nullptr;
    TTF_Font* font = useBold ? bold_ : regular_;
    int& size = useBold ? boldSize_ : regularSize_;
    if (size != bucket && TTF_SetFontSize(font, bucket) == 0) size = bucket;
    return font;
}

SDL_Texture* TextCache::Rasterise(const std::string& text, int bucket, bool bold, TextAlign align, Entry& out) {
    TTF_Font* font = FontFor(bold, bucket);
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = nullptr;
    if (text.find('\n') != std::string::npos) {
        TTF_SetFontWrappedAlign(font, align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                      : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                  : TTF_WRAPPED_ALIGN_LEFT);
        // A wrap width of 0 breaks lines only at newlines.
        surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, 0);
    } else {
        surface = TTF_RenderUTF8_Blended(font, text.c_str(), white);
    }
    ++rasterisations_;
    if (!surface) {
        Log::Warning("Text: cannot render a string of " + std::to_string(text.size()) + " bytes: " + TTF_GetError());
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    const int w = out.width = surface->w;
    const int h = out.height = surface->h;
    out.mask.clear();
    out.inkX0 = out.inkY0 = out.inkX1 = out.inkY1 = 0;
    if (keepMasks_ && texture && surface->format->BytesPerPixel == 4 && !SDL_MUSTLOCK(surface)) {
        // The border adds one pixel on every side: a 10 x 4 string takes 12 * 6 = 72 bytes, and
        // its first pixel is at index 13.
        const std::size_t stride = static_cast<std::size_t>(w) + 2;
        out.mask.assign(stride * (static_cast<std::size_t>(h) + 2), 0);
        const Uint32 aMask = surface->format->Amask;
        const int aShift = surface->format->Ashift;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
            std::uint8_t* to = &out.mask[(static_cast<std::size_t>(y) + 1) * stride + 1];
            for (int x = 0; x < w; ++x) {
                to[x] = static_cast<std::uint8_t>((row[x] & aMask) >> aShift);
                if (to[x] == 0) continue;
                // inkX1 is at least 1 after the first covered pixel, so 0 means none was found
                // yet. Rows run downward, so inkY0 is final once set.
                if (out.inkX1 == 0) {
                    out.inkX0 = x, out.inkY0 = y;
                    out.inkX1 = x + 1, out.inkY1 = y + 1;
                }
                out.inkX0 = std::min(out.inkX0, x);
                out.inkX1 = std::max(out.inkX1, x + 1);
                out.inkY1 = y + 1;
            }
        }
    }
    SDL_FreeSurface(surface);
    if (!texture) {
        Log::Error("Text: cannot make a " + std::to_string(w) + "x" + std::to_string(h) + " texture: " + SDL_GetError());
        out.mask.clear();
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

const TextCache::Entry* TextCache::Get(std::string_view utf8, int bucket, bool bold, TextAlign align) {
    if (utf8.empty() || !HasFont()) return nullptr;
    // Cut at an embedded NUL: the font engine reads C strings.
    if (const std::size_t nul = utf8.find('\0'); nul != std::string_view::npos) utf8 = utf8.substr(0, nul);
    if (utf8.empty()) return nullptr;
    const bool multiLine = utf8.find('\n') != std::string_view::npos;
    // Alignment enters the key only for multi-line text, so single lines share one entry whatever
    // their alignment. Bold text with a newline and an alignment value of 1 gives 1 | (2 << 1) =
    // 5.
    const std::uint8_t flags = static_cast<std::uint8_t>(
        (bold ? kBold : 0) | (multiLine ? (static_cast<int>(align) + 1) << 1 : 0));

    if (auto it = map_.find(KeyView{utf8, bucket, flags}); it != map_.end()) {
        if (head_ != it->second) {
            Unlink(it->second);
            PushFront(it->second);
        }
        return &nodes_[it->second].entry;
    }

    int index;
    if (map_.size() >= capacity_ && tail_ >= 0) {
        index = tail_;
        Unlink(index);
        Node& old = nodes_[index];
        if (old.entry.texture) SDL_DestroyTexture(old.entry.texture);
        old.entry = {};
        map_.erase(map_.find(Equal::View(*old.key)));
        old.key = nullptr;
    } else {
        index = static_cast<int>(nodes_.size());
        nodes_.emplace_back();
    }
    auto [it, inserted] = map_.emplace(Key{std::string(utf8), bucket, flags}, index);
    Node& node = nodes_[index];
    // unordered_map does not move its elements, even on a rehash, so this pointer holds until the
    // entry is erased.
    node.key = &it->first;
    // A failure is cached as an entry with no texture, so the same string is not rendered and
    // logged again until it is evicted or cleared.
    node.entry.texture = Rasterise(it->first.text, bucket, bold, align, node.entry);
    PushFront(index);
    return &node.entry;
}

} // namespace bulwark::platform
