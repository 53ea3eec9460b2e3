#pragma once
// RenderBackend on an SDL_Renderer. Two ways to make one:
// - CreateHeadless(size): SDL's software renderer drawing into an off-screen surface.
//   Needs no video driver and no SDL_Init; used by tests, benchmarks and headless runs.
// - CreateForWindow(window): an accelerated, vsynced renderer on an SDL window (falls
//   back to the software renderer, and prefers it where OpenGL itself is rasterised on
//   the processor, as on a virtual display). Frames are drawn into a target texture that is
//   copied to the window on EndFrame(), so the finished frame stays readable for
//   Capture() after presenting. Size() follows the window's drawable size.
// Discs, rings and rounded rects are drawn from coverage stamps (ShapeStamps) at whole-
// pixel positions; polygons, lines and very large shapes are triangles with a faded
// fringe (ShapeTessellator). The backend must be destroyed before its window.
#include "engine/RenderBackend.h"
#include "platform/ShapeStamps.h"
#include "platform/ShapeTessellator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace bulwark::platform {

class TextCache;

struct SdlRenderOptions {
    std::string regularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string boldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::size_t textCacheEntries = 1024;
    // Image textures unused for this many frames are released.
    int imageIdleFrames = 300;
};

class SdlRenderBackend final : public engine::RenderBackend {
public:
    static std::unique_ptr<SdlRenderBackend> CreateHeadless(engine::IVec2 size, const SdlRenderOptions& options = {});
    static std::unique_ptr<SdlRenderBackend> CreateForWindow(SDL_Window* window, const SdlRenderOptions& options = {});
    ~SdlRenderBackend() override;
    SdlRenderBackend(const SdlRenderBackend&) = delete;
    SdlRenderBackend& operator=(const SdlRenderBackend&) = delete;

    engine::IVec2 Size() const override;
    void BeginFrame(engine::Color clear) override;
    void EndFrame() override;
    void FillRect(engine::RectF rect, engine::Color color) override;
    void FillRoundedRect(engine::RectF rect, float radius, engine::Color color) override;
    void FillCircle(engine::Vec2 centre, float radius, engine::Color color) override;
    void StrokeCircle(engine::Vec2 centre, float radius, float thickness, engine::Color color) override;
    void FillConvexPolygon(const engine::Vec2* points, int count, engine::Color color) override;
    void DrawPolyline(const engine::Vec2* points, int count, float width, engine::Color color) override;
    void DrawText(std::string_view utf8, engine::Vec2 anchor, float pixelHeight, engine::Color color,
                  engine::TextAlign align, engine::TextVAlign valign, bool bold) override;
    engine::Vec2 MeasureText(std::string_view utf8, float pixelHeight, bool bold) override;
    void DrawImage(const engine::Image& image, engine::RectF dst, engine::Color tint) override;
    void PushClip(engine::RectF rect) override;
    void PopClip() override;
    bool Capture(engine::Image& out) override;
    bool BeginOffscreen(engine::IVec2 size, engine::Color clear) override;
    bool EndOffscreen(engine::Image& out) override;

    // For tests, benchmarks and diagnostics.
    bool IsSoftware() const { return software_; }
    const char* RendererName() const;
    bool HasFont() const;
    std::size_t CachedTextCount() const;
    std::uint64_t TextRasterisations() const;
    std::size_t CachedImageCount() const { return images_.size(); }
    std::size_t CachedShapeCount() const { return stamps_ ? stamps_->Count() : 0; }
    SDL_Renderer* Renderer() const { return renderer_; }

private:
    struct ImageTexture {
        SDL_Texture* texture = nullptr; // nullptr: upload failed for this version
        std::uint64_t version = 0;
        int width = 0, height = 0;
        std::uint64_t lastFrame = 0;
    };
    struct ClipRect {
        int x, y, w, h;
    };

    SdlRenderBackend(SDL_Renderer* renderer, SDL_Surface* surface, SDL_Window* window, const SdlRenderOptions& options);
    // False, with a logged error, when the renderer cannot be used; the factories then
    // return null.
    bool Init();
    bool Drawing();
    void Submit(bool opaque);
    void DrawStamp(const ShapeStamps::Stamp& stamp, engine::Vec2 centre, SDL_Color color);
    void FillPixelRects(const SDL_Rect* rects, int count, SDL_Color color);
    // Headless writes straight into the surface: the part of it the current clip
    // leaves open; false when nothing is.
    bool DirectBounds(SDL_Rect& bounds) const;
    // Headless only: blends a text mask straight into the owned surface. False when it
    // cannot (the caller draws the texture instead).
    // Headless only: blends `src` of a coverage mask (`stride` bytes a row) 1:1 at
    // (x, y). False when it cannot.
    bool BlendCoverage(const std::uint8_t* mask, int stride, SDL_Rect src, int x, int y, SDL_Color color);
    // `ink` is the covered part of the mask (its own pixels).
    bool BlendTextMask(const std::uint8_t* mask, int width, int height, const SDL_Rect& ink, const SDL_Rect& dst,
                       SDL_Color color);
    void ApplyClip();
    bool EnsureFrameTarget();
    bool ReadPixels(engine::Image& out, engine::IVec2 size);
    void EvictIdleImages();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr; // headless target (owned)
    SDL_Window* window_ = nullptr;   // not owned
    SDL_Texture* white_ = nullptr;   // 1x1 white, for blended geometry on the software renderer
    SDL_Texture* frameTarget_ = nullptr;
    engine::IVec2 frameTargetSize_{0, 0};
    SDL_Texture* offscreen_ = nullptr;
    engine::IVec2 offscreenSize_{0, 0};
    SDL_Texture* offscreenPrevTarget_ = nullptr;
    bool offscreenActive_ = false;
    bool software_ = false;
    bool inFrame_ = false;
    bool warnedOutsideFrame_ = false;
    bool warnedClip_ = false;
    bool clippedAway_ = false; // the innermost clip is empty
    SdlRenderOptions options_;
    std::unique_ptr<TextCache> text_;
    struct MaskColumn {
        int index, weight;
    };
    std::vector<MaskColumn> maskColumns_;
    std::unique_ptr<ShapeStamps> stamps_;
    ShapeTessellator shapes_;
    std::vector<ClipRect> clips_;
    std::size_t offscreenClipBase_ = 0;
    std::unordered_map<const engine::Image*, ImageTexture> images_;
    std::uint64_t frame_ = 0;
};

} // namespace bulwark::platform
