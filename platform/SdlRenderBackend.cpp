/*
 * Draws the engine's shapes, text and images through an SDL renderer, into a memory surface or a
 * window. A factory picks the renderer and Init prepares the caches; after that, draw calls
 * between BeginFrame and EndFrame pass through Drawing and end as geometry in Submit, as
 * rectangles in FillPixelRects, or as cached masks and textures. With a memory surface, opaque
 * fills and masks can be written straight into its pixels. The clip stack and the off-screen flag
 * are shared by all these routes, and an off-screen pass may be nested inside a frame.
 */
#include "platform/SdlRenderBackend.h"

#include "engine/Image.h"
#include "engine/Log.h"
#include "platform/TextCache.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bulwark::platform {

using engine::Color;
using engine::Image;
using engine::IVec2;
using engine::Log;
using engine::RectF;
using engine::Vec2;

namespace {

constexpr int kMaxTargetSide = engine::RenderBackend::kMaxSide;

SDL_Color ToSdl(Color c) {
    const engine::Rgba8 v = engine::ToRgba8(c);
    return {v.r, v.g, v.b, v.a};
}

// Callers test with these before rounding, because std::clamp lets NaN through and lround has no
// defined result for it.
bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool Finite(RectF r) { return Finite(r.x) && Finite(r.y) && Finite(r.w) && Finite(r.h); }

// Pixel edge nearest to v, kept in a range where int arithmetic cannot overflow.
int Edge(float v) { return static_cast<int>(std::lround(std::clamp(v, -1.0e7f, 1.0e7f))); }

// Rounds the two edges rather than the size, so rectangles that share an edge meet without a gap
// or an overlap. x = 0.4 with w = 1.2 covers pixels 0 to 2, and a neighbour starting at 1.6 begins
// at 2. A negative size stays negative, which callers have to turn away.
SDL_Rect PixelRect(RectF r) {
    const int x0 = Edge(r.x), y0 = Edge(r.y), x1 = Edge(r.x + r.w), y1 = Edge(r.y + r.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Whether an OpenGL renderer draws through a software rasteriser (Mesa's llvmpipe,
// softpipe or swrast); gl is set to the driver's name. Other renderers read as false.
bool RasterisesOnTheProcessor(SDL_Renderer* renderer, std::string& gl) {
    SDL_RendererInfo info{};
    // Comparing six characters also accepts the OpenGL ES drivers, whose names begin the same way.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up at run time, so the program needs no link to OpenGL. The call relies on the
    // context that creating the renderer has made current.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) return false;
    gl = reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (gl.find(soft) != std::string::npos) return true;
    return false;
}

} // namespace

std::unique_ptr<SdlRenderBackend> SdlRenderBackend::CreateHeadless(IVec2 size, const SdlRenderOptions& options) {
    if (size.x <= 0 || size.y <= 0 || size.x > kMaxTargetSide || size.y > kMaxTargetSide) {
        Log::Error("Render: headless size " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                   " is outside 1.." + std::to_string(kMaxTargetSide));
        return nullptr;
    }
    // BlendCoverage and BlendTextMask write only to this pixel format; another one would send
    // every mask through SDL's textures.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        Log::Error(std::string("Render: cannot create the off-screen surface: ") + SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        Log::Error(std::string("Render: cannot create the software renderer: ") + SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    // From here the backend owns both the renderer and the surface, so a failed Init cleans up
    // through the destructor. Before this point each failure has to free them by hand.
    std::unique_ptr<SdlRenderBackend> backend(new SdlRenderBackend(renderer, surface, nullptr, options));
    if (!backend->Init()) return nullptr;
    return backend;
}

// The window stays the caller's and must outlive the backend. Renderers are tried from accelerated
// to software, and nullptr comes back only when the last attempt fails too or Init refuses the
// result.
std::unique_ptr<SdlRenderBackend> SdlRenderBackend::CreateForWindow(SDL_Window* window, const SdlRenderOptions& options) {
    if (!window) {
        Log::Error("Render: no window to draw on");
        return nullptr;
    }
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    // OpenGL rasterised on the processor (a virtual display, a machine without a GPU
    // driver) costs several times what SDL's own software renderer does for our frames,
    // and it runs a pool of threads besides; the software renderer then draws instead,
    // into the window's own framebuffer. A driver the user picked is left alone.
    std::string gl;
    // The old renderer is destroyed first because a window can hold just one. If the software
    // renderer then cannot be made, the accelerated one is created again, so slow OpenGL is still
    // preferred to none.
    if (renderer && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && RasterisesOnTheProcessor(renderer, gl)) {
        SDL_DestroyRenderer(renderer);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        if (renderer) Log::Info("Render: OpenGL here is " + gl + ", rasterised on the processor; using the software renderer");
        else renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC |
                                                           SDL_RENDERER_TARGETTEXTURE);
    }
    if (!renderer) {
        Log::Warning(std::string("Render: no accelerated renderer (") + SDL_GetError() + "); using software");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        Log::Error(std::string("Render: cannot create a renderer for the window: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlRenderBackend> backend(new SdlRenderBackend(renderer, nullptr, window, options));
    if (!backend->Init()) return nullptr;
    Log::Info(std::string("Render: drawing with the ") + backend->RendererName() + " renderer");
    return backend;
}

SdlRenderBackend::SdlRenderBackend(SDL_Renderer* renderer, SDL_Surface* surface, SDL_Window* window,
                                   const SdlRenderOptions& options)
    : renderer_(renderer), surface_(surface), window_(window), options_(options) {}

// Must succeed before anything is drawn. Unreadable renderer information or missing blending fails
// it, while a missing white texture does not.
bool SdlRenderBackend::Init() {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) != 0) {
        Log::Error(std::string("Render: cannot read what the renderer can do: ") + SDL_GetError());
        return false;
    }
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || (info.name && std::strcmp(info.name, "software") == 0);
    // Every translucent shape and text relies on blending: without it the picture is wrong.
    if (SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND) != 0) {
        Log::Error(std::string("Render: the renderer cannot blend: ") + SDL_GetError());
        return false;
    }

    // The software rasteriser blends untextured triangles through a temporary surface per
    // triangle; textured ones blend in place. A 1x1 white texture makes every blended
    // shape a textured one there.
    if (software_) {
        // One static texel of four bytes. Shapes are given the texture coordinate 0.5, 0.5, the
        // middle of that texel, so the vertex colour comes through unchanged.
        white_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
        const Uint32 white = 0xFFFFFFFFu;
        if (!white_ || SDL_UpdateTexture(white_, nullptr, &white, 4) != 0 ||
            SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND) != 0) {
            // Still draws: untextured triangles, only slower.
            Log::Warning(std::string("Render: no white texture for shapes: ") + SDL_GetError());
            if (white_) SDL_DestroyTexture(white_);
            white_ = nullptr;
        }
        shapes_.SetPixelOffset(0.5f);
        shapes_.SetTexCoord(0.5f, 0.5f);
        // Its vertices snap to whole pixels; a wider fringe hides the snapping better.
        shapes_.SetHalfFringe(0.75f);
    }
    stamps_ = std::make_unique<ShapeStamps>(renderer_);
    // Masks are asked for only with a memory surface, since the functions that blend them by hand
    // refuse to work without one. The same holds for the text cache below.
    stamps_->SetKeepMasks(surface_ != nullptr);
    text_ = std::make_unique<TextCache>(renderer_, options_.regularFont, options_.boldFont, options_.textCacheEntries);
    text_->SetKeepMasks(surface_ != nullptr);
    clips_.reserve(32);
    images_.reserve(64);
    return true;
}

// The order matters: the caches and textures belong to the renderer and must go before it, and the
// software renderer draws into surface_, so the surface goes last. The window is not destroyed
// here.
SdlRenderBackend::~SdlRenderBackend() {
    text_.reset();
    stamps_.reset();
    for (auto& [image, entry] : images_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    if (white_) SDL_DestroyTexture(white_);
    if (frameTarget_) SDL_DestroyTexture(frameTarget_);
    if (offscreen_) SDL_DestroyTexture(offscreen_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

// The returned pointer refers to SDL's own string, not to the local struct, so it stays readable
// after the return.
const char* SdlRenderBackend::RendererName() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return "unknown";
    return info.name;
}

bool SdlRenderBackend::HasFont() const { return text_ && text_->HasFont(); }
std::size_t SdlRenderBackend::CachedTextCount() const { return text_ ? text_->Count() : 0; }
std::uint64_t SdlRenderBackend::TextRasterisations() const { return text_ ? text_->Rasterisations() : 0; }

// The size of whatever is being drawn to now: the off-screen target first, then the memory
// surface, then the frame target, and only then what SDL reports.
IVec2 SdlRenderBackend::Size() const {
    if (offscreenActive_) return offscreenSize_;
    if (surface_) return {surface_->w, surface_->h};
    if (inFrame_ && frameTarget_) return frameTargetSize_;
    int w = 0, h = 0;
    // SDL reports a bound target's size as the output size, so with a target set the window is
    // asked instead.
    if (SDL_GetRenderTarget(renderer_) == nullptr) SDL_GetRendererOutputSize(renderer_, &w, &h);
    else if (window_) SDL_GetWindowSizeInPixels(window_, &w, &h);
    return {w, h};
}

// Call it with the window as render target, because the output size is read from the current
// target. The texture is kept until the window's size changes. After a failed creation
// frameTarget_ is null, so the next frame tries again.
bool SdlRenderBackend::EnsureFrameTarget() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (w <= 0 || h <= 0) return false;
    if (frameTarget_ && frameTargetSize_ == IVec2{w, h}) return true;
    if (frameTarget_) SDL_DestroyTexture(frameTarget_);
    frameTarget_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    frameTargetSize_ = {w, h};
    if (!frameTarget_) {
        Log::Warning(std::string("Render: no frame target (") + SDL_GetError() +
                     "); drawing straight to the window, captures only before EndFrame");
        return false;
    }
    // EndFrame's copy must replace the window's pixels. Blending would mix a translucent clear
    // colour with what the back buffer held.
    SDL_SetTextureBlendMode(frameTarget_, SDL_BLENDMODE_NONE);
    return true;
}

void SdlRenderBackend::BeginFrame(Color clear) {
    if (offscreenActive_) {
        Log::Error("Render: BeginFrame during an off-screen pass; ignored");
        return;
    }
    ++frame_;
    // A sweep of the image cache every 60 frames is enough, as entries are dropped by age and not
    // by need.
    if (frame_ % 60 == 0) EvictIdleImages();
    if (window_) {
        // The window becomes the target before EnsureFrameTarget measures it, and this also
        // unbinds the old frame target before a resize destroys it.
        SDL_SetRenderTarget(renderer_, nullptr);
        // The software renderer's window surface keeps the finished frame after presenting;
        // only a GPU's back buffer needs the detour through a target texture.
        if (!software_ && EnsureFrameTarget()) SDL_SetRenderTarget(renderer_, frameTarget_);
    }
    // Leftover clips are dropped here, so an unbalanced push spoils one frame at most. ApplyClip
    // then also resets clippedAway_, without which the new frame could refuse to draw.
    if (!clips_.empty()) {
        if (!warnedClip_) Log::Warning("Render: a PushClip had no PopClip before the frame ended");
        warnedClip_ = true;
        clips_.clear();
    }
    ApplyClip();
    const SDL_Color c = ToSdl(clear);
    inFrame_ = true;
    // With alpha 255 the direct fill is the whole clear. Any other alpha goes on to
    // SDL_RenderClear, which stores the alpha in the pixels as it is.
    if (surface_) {
        const SDL_Rect all{0, 0, surface_->w, surface_->h};
        FillPixelRects(&all, 1, {c.r, c.g, c.b, 255});
        if (c.a == 255) return;
    }
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

// Does nothing without a BeginFrame or while an off-screen pass is open. With a window it copies
// the frame target, if there is one, and presents; with a memory surface it flushes, so that SDL's
// queued drawing has reached the pixels.
void SdlRenderBackend::EndFrame() {
    if (!inFrame_ || offscreenActive_) return;
    inFrame_ = false;
    if (window_) {
        if (frameTarget_) {
            SDL_SetRenderTarget(renderer_, nullptr);
            // A clip still set would trim the copy, so it is lifted for the whole window.
            SDL_RenderSetClipRect(renderer_, nullptr);
            SDL_RenderCopy(renderer_, frameTarget_, nullptr, nullptr);
        }
        SDL_RenderPresent(renderer_);
    } else {
        SDL_RenderFlush(renderer_);
    }
}

// Every public draw call asks this first. An empty clip makes it false without a warning, since
// drawing nothing is then the right result; a call outside a frame warns once.
bool SdlRenderBackend::Drawing() {
    if (inFrame_ || offscreenActive_) return !clippedAway_;
    if (!warnedOutsideFrame_) Log::Warning("Render: drawing outside BeginFrame/EndFrame is ignored");
    warnedOutsideFrame_ = true;
    return false;
}

// Solid and fringe triangles index the same vertices. The fringe is the soft edge, so it is
// blended even for an opaque colour. The blend mode is set each time because FillPixelRects leaves
// its own behind.
void SdlRenderBackend::Submit(bool opaque) {
    if (shapes_.Empty()) return;
    const std::vector<SDL_Vertex>& v = shapes_.Vertices();
    auto draw = [&](SDL_Texture* texture, const std::vector<int>& indices) {
        if (!indices.empty())
            SDL_RenderGeometry(renderer_, texture, v.data(), static_cast<int>(v.size()), indices.data(),
                               static_cast<int>(indices.size()));
    };
    if (software_) {
        if (opaque) {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE); // interior pixels are written, not blended
            draw(nullptr, shapes_.SolidIndices());
        } else {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            draw(white_, shapes_.SolidIndices());
        }
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        draw(white_, shapes_.FringeIndices());
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        draw(nullptr, shapes_.SolidIndices());
        draw(nullptr, shapes_.FringeIndices());
    }
}

// Takes whole-pixel rectangles with the colour already converted. Translucent colours, windows and
// off-screen passes go through SDL, which applies its own clip; the direct branch has to clip for
// itself.
void SdlRenderBackend::FillPixelRects(const SDL_Rect* rects, int count, SDL_Color c) {
    if (c.a == 255 && surface_ && !offscreenActive_) {
        // SDL fills surfaces with streaming stores, which make many small rects several
        // times slower than plain writes. Headless owns its surface: write it directly,
        // after flushing what SDL has queued so the order of drawing is kept.
        SDL_RenderFlush(renderer_);
        const Uint32 value = SDL_MapRGBA(surface_->format, c.r, c.g, c.b, c.a);
        SDL_Rect bounds;
        if (!DirectBounds(bounds)) return;
        for (int i = 0; i < count; ++i) {
            SDL_Rect r;
            if (!SDL_IntersectRect(&rects[i], &bounds, &r)) continue;
            for (int y = r.y; y < r.y + r.h; ++y) {
                // The pitch counts bytes and may exceed four times the width, so the row is found
                // with a byte pointer and only then read as pixels.
                Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface_->pixels) + y * surface_->pitch);
                std::fill(row + r.x, row + r.x + r.w, value);
            }
        }
        return;
    }
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderFillRects(renderer_, rects, count);
}

// Direct writes bypass SDL's clip, so this rebuilds it from the stack; false means no pixel is
// left to write. The top entry is enough because PushClip stores each clip already cut by the one
// outside it. Needs surface_.
bool SdlRenderBackend::DirectBounds(SDL_Rect& bounds) const {
    bounds = {0, 0, surface_->w, surface_->h};
    if (clips_.size() <= offscreenClipBase_) return true;
    const ClipRect& clip = clips_.back();
    const SDL_Rect clipRect{clip.x, clip.y, clip.w, clip.h};
    return SDL_IntersectRect(&bounds, &clipRect, &bounds) == SDL_TRUE;
}

// The centre is rounded to a whole pixel so the stamp is copied one to one and its soft edge is
// not resampled. A centre of 10.3 with half = 6 covers 4 to 16. When the mask cannot be blended
// directly, the tinted texture draws the same square.
void SdlRenderBackend::DrawStamp(const ShapeStamps::Stamp& stamp, Vec2 centre, SDL_Color c) {
    const SDL_Rect dst{Edge(centre.x) - stamp.half, Edge(centre.y) - stamp.half, 2 * stamp.half, 2 * stamp.half};
    if (!stamp.mask.empty() && BlendCoverage(stamp.mask.data(), dst.w, {0, 0, dst.w, dst.h}, dst.x, dst.y, c)) return;
    SDL_SetTextureColorMod(stamp.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(stamp.texture, c.a);
    SDL_RenderCopy(renderer_, stamp.texture, nullptr, &dst);
}

void SdlRenderBackend::FillRect(RectF rect, Color color) {
    if (!Drawing() || !Finite(rect)) return;
    const SDL_Color c = ToSdl(color);
    if (c.a == 0) return;
    const SDL_Rect r = PixelRect(rect);
    if (r.w <= 0 || r.h <= 0) return;
    FillPixelRects(&r, 1, c);
}

// Built from four corner quadrants and up to three plain rectangles that never overlap, since an
// overlap would show in a translucent colour. For 100x40 with R = 8 the rectangles are 84x8 twice
// and 100x24, 3744 pixels, and the corners add 4 x 64, which makes exactly 4000.
void SdlRenderBackend::FillRoundedRect(RectF rect, float radius, Color color) {
    if (!Drawing() || !Finite(rect) || !Finite(radius)) return;
    const SDL_Color c = ToSdl(color);
    if (c.a == 0) return;
    const SDL_Rect r = PixelRect(rect);
    if (r.w <= 0 || r.h <= 0) return;
    // Whole-pixel corner radius, so the corner arcs' centres sit on pixel corners.
    const int R = std::clamp(static_cast<int>(std::lround(std::max(radius, 0.0f))), 0, std::min(r.w, r.h) / 2);
    if (R == 0) {
        FillPixelRects(&r, 1, c);
        return;
    }
    const ShapeStamps::Stamp* stamp = stamps_->Disc(static_cast<float>(R));
    if (!stamp) { // too large for a stamp
        shapes_.Clear();
        shapes_.RoundedRect(rect, radius, c);
        Submit(c.a == 255);
        return;
    }
    const int x1 = r.x + r.w, y1 = r.y + r.h, h = stamp->half;
    // Corners from the stamp's quadrants; the cross between them as plain rects.
    const SDL_Rect src[4] = {{h - R, h - R, R, R}, {h, h - R, R, R}, {h, h, R, R}, {h - R, h, R, R}};
    // Listed in the same order as src, clockwise from the top left, so one index pairs a quadrant
    // with its corner. h is the stamp's centre, and the quadrants reach R pixels out from it.
    const SDL_Rect dst[4] = {{r.x, r.y, R, R}, {x1 - R, r.y, R, R}, {x1 - R, y1 - R, R, R}, {r.x, y1 - R, R, R}};
    // The first corner doubles as the test for direct blending. If it succeeds that corner is
    // already drawn, so the direct loop starts at 1; if not, all four are copied from the texture.
    if (stamp->mask.empty() ||
        !BlendCoverage(stamp->mask.data(), 2 * h, src[0], dst[0].x, dst[0].y, c)) {
        SDL_SetTextureColorMod(stamp->texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(stamp->texture, c.a);
        for (int k = 0; k < 4; ++k) SDL_RenderCopy(renderer_, stamp->texture, &src[k], &dst[k]);
    } else {
        for (int k = 1; k < 4; ++k) BlendCoverage(stamp->mask.data(), 2 * h, src[k], dst[k].x, dst[k].y, c);
    }
    SDL_Rect cross[3];
    int n = 0;
    // Skipped when the corners already fill the width, as the strips between them would be empty.
    if (r.w > 2 * R) {
        cross[n++] = {r.x + R, r.y, r.w - 2 * R, R};
        cross[n++] = {r.x + R, y1 - R, r.w - 2 * R, R};
    }
    if (r.h > 2 * R) cross[n++] = {r.x, r.y + R, r.w, r.h - 2 * R};
    if (n > 0) FillPixelRects(cross, n, c);
}

// Sizes for which Disc gives a stamp are copied from it, and the rest become triangles. The stamp
// snaps the centre to a pixel, while the triangles are built from the exact centre.
void SdlRenderBackend::FillCircle(Vec2 centre, float radius, Color color) {
    if (!Drawing() || !Finite(centre) || !Finite(radius)) return;
    const SDL_Color c = ToSdl(color);
    if (c.a == 0 || !(radius > 0)) return;
    if (const ShapeStamps::Stamp* stamp = stamps_->Disc(radius)) {
        DrawStamp(*stamp, centre, c);
        return;
    }
    shapes_.Clear();
    shapes_.Circle(centre, radius, c);
    Submit(c.a == 255);
}

// Works as FillCircle does, except that the stamp depends on the thickness as well as the radius.
void SdlRenderBackend::StrokeCircle(Vec2 centre, float radius, float thickness, Color color) {
    if (!Drawing() || !Finite(centre) || !Finite(radius) || !Finite(thickness)) return;
    const SDL_Color c = ToSdl(color);
    if (c.a == 0 || !(radius > 0) || !(thickness > 0)) return;
    if (const ShapeStamps::Stamp* stamp = stamps_->Ring(radius, thickness)) {
        DrawStamp(*stamp, centre, c);
        return;
    }
    shapes_.Clear();
    shapes_.Ring(centre, radius, thickness, c);
    Submit(c.a == 255);
}

// A colour of alpha 0 is not filtered out here, and when the batch ends up empty Submit returns at
// once.
void SdlRenderBackend::FillConvexPolygon(const Vec2* points, int count, Color color) {
    if (!Drawing()) return;
    const SDL_Color c = ToSdl(color);
    shapes_.Clear();
    shapes_.ConvexPolygon(points, count, c);
    Submit(c.a == 255);
}

void SdlRenderBackend::DrawPolyline(const Vec2* points, int count, float width, Color color) {
    if (!Drawing() || !Finite(width)) return;
    const SDL_Color c = ToSdl(color);
    shapes_.Clear();
    shapes_.Polyline(points, count, width, c);
    // Round joins overlap the strip, so only opaque lines may skip blending.
    Submit(c.a == 255);
}

// Text is rasterised at a bucket height and drawn scaled to the wanted one, so nearby sizes can
// share one cached entry. The anchor is the point the alignment refers to: with w = 80 and
// centring the left edge is anchor.x - 40.
void SdlRenderBackend::DrawText(std::string_view utf8, Vec2 anchor, float pixelHeight, Color color,
                                engine::TextAlign align, engine::TextVAlign valign, bool bold) {
    if (!Drawing() || utf8.empty() || !Finite(anchor) || !Finite(pixelHeight) || !(pixelHeight > 0)) return;
    const SDL_Color c = ToSdl(color);
    if (c.a == 0 || !text_) return;
    const int bucket = TextCache::BucketFor(pixelHeight);
    const TextCache::Entry* entry = text_->Get(utf8, bucket, bold, align);
    if (!entry || !entry->texture) return;
    // If the bucket were 32 and the wanted height 28, the scale would be 0.875 and a 200 pixel
    // wide entry would come out 175 wide.
    const float scale = pixelHeight / static_cast<float>(bucket);
    // Within half a pixel of the bucket's height the string is drawn as rasterised: a
    // sharper picture than a resample, and a plain copy on the software path.
    const bool unscaled = std::fabs(pixelHeight - static_cast<float>(bucket)) <= 0.5f || std::fabs(scale - 1.0f) < 0.01f;
    const float w = entry->width * scale, h = entry->height * scale;
    float x = anchor.x, y = anchor.y;
    if (align == engine::TextAlign::Center) x -= w * 0.5f;
    else if (align == engine::TextAlign::Right) x -= w;
    if (valign == engine::TextVAlign::Middle) y -= h * 0.5f;
    else if (valign == engine::TextVAlign::Bottom) y -= h;
    SDL_Rect dst = PixelRect({x, y, w, h});
    // Rounding the two edges could make the box a pixel larger or smaller than the entry and force
    // a resample, so the entry's own size is put back.
    if (unscaled) {
        dst.w = entry->width;
        dst.h = entry->height;
    }
    if (dst.w <= 0 || dst.h <= 0) return;
    if (!entry->mask.empty()) {
        // Limits the blending to the part of the entry that holds glyph pixels.
        const SDL_Rect ink{entry->inkX0, entry->inkY0, entry->inkX1 - entry->inkX0, entry->inkY1 - entry->inkY0};
        if (BlendTextMask(entry->mask.data(), entry->width, entry->height, ink, dst, c)) return;
    }
    SDL_SetTextureColorMod(entry->texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(entry->texture, c.a);
    SDL_RenderCopy(renderer_, entry->texture, nullptr, &dst);
}

namespace {
// An ARGB8888 pixel moved toward the colour by k/256 (k 0..256); its alpha is kept.
[[gnu::always_inline]] inline Uint32 Blend(Uint32 d, SDL_Color c, int k) {
    // Works on one 8-bit channel. From 100 toward 200 with k = 128 the step is 12800 >> 8 = 50,
    // giving 150, and k = 256 lands exactly on the source. The result never leaves the range
    // between the two, so it cannot spill into the next channel.
    auto mix = [&](int shift, int src) -> Uint32 {
        const int dc = static_cast<int>((d >> shift) & 0xFFu);
        return static_cast<Uint32>(dc + (((src - dc) * k) >> 8)) << shift;
    };
    return (d & 0xFF000000u) | mix(16, c.r) | mix(8, c.g) | mix(0, c.b);
}
} // namespace

// Tints the surface through an 8-bit coverage mask, with src picking the part of the mask and x, y
// its place on the surface. False means direct writing is impossible here and the caller must draw
// another way. True means the work is done, even when the clip left nothing, so the caller must
// not draw again.
bool SdlRenderBackend::BlendCoverage(const std::uint8_t* mask, int stride, SDL_Rect src, int x, int y, SDL_Color c) {
    if (!surface_ || offscreenActive_ || !mask || surface_->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
    // SDL queues its drawing; without the flush, earlier shapes would land on top of these pixels
    // later.
    SDL_RenderFlush(renderer_);
    SDL_Rect bounds;
    if (!DirectBounds(bounds)) return true;
    const SDL_Rect dst{x, y, src.w, src.h};
    SDL_Rect r;
    if (!SDL_IntersectRect(&dst, &bounds, &r)) return true;
    // Adding the top bit stretches 255 to 256, so that a shift by 8 loses nothing at full opacity;
    // 127 stays 127 and 128 becomes 129.
    const int alpha = c.a + (c.a >> 7);  // 0..256
    for (int py = r.y; py < r.y + r.h; ++py) {
        // Skips what the clip cut off. With x = -3 and the surface starting at 0, r.x - x is 3, so
        // reading begins three columns into src.
        const std::uint8_t* from = mask + static_cast<std::size_t>(src.y + py - y) * stride + (src.x + r.x - x);
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface_->pixels) + py * surface_->pitch) + r.x;
        for (int i = 0; i < r.w; ++i) {
            // Full coverage and an opaque colour give 255 * 256 >> 8 = 255, which the next line
            // raises to 256, so the pixel takes the colour exactly. Zero leaves the pixel
            // untouched.
            const int a = (from[i] * alpha) >> 8;
            if (a != 0) row[i] = Blend(row[i], c, a + (a >> 7));
        }
    }
    return true;
}

// Returns what BlendCoverage returns, with the same meaning. The mask must have a border one pixel
// wide on every side of the w by h text; ink and dst do not count that border.
bool SdlRenderBackend::BlendTextMask(const std::uint8_t* mask, int w, int h, const SDL_Rect& ink, const SDL_Rect& dst,
                                     SDL_Color c) {
    // SDL's software path modulates, scales and blends each text pixel through its
    // generic blitter; with a label on every block that was most of a headless frame.
    if (!surface_ || offscreenActive_ || !mask || surface_->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
    // Text without ink, such as spaces, is finished already; false would send it through the
    // texture for nothing.
    if (ink.w <= 0 || ink.h <= 0) return true;
    const int stride = w + 2;  // the mask's empty border
    // Unscaled: a plain copy of the inked part.
    if (dst.w == w && dst.h == h)
        return BlendCoverage(mask, stride, {ink.x + 1, ink.y + 1, ink.w, ink.h}, dst.x + ink.x, dst.y + ink.y, c);

    SDL_RenderFlush(renderer_);  // keep the order of what SDL has queued
    SDL_Rect bounds;
    if (!DirectBounds(bounds)) return true;
    // Text pixels per surface pixel: a 100 pixel wide text drawn 50 wide gives sx = 2.
    const float sx = static_cast<float>(w) / static_cast<float>(dst.w);
    const float sy = static_cast<float>(h) / static_cast<float>(dst.h);
    // Only the covered part, widened by a pixel for the bilinear taps.
    const int ix0 = dst.x + static_cast<int>(std::floor(static_cast<float>(ink.x) / sx)) - 1;
    const int iy0 = dst.y + static_cast<int>(std::floor(static_cast<float>(ink.y) / sy)) - 1;
    const int ix1 = dst.x + static_cast<int>(std::ceil(static_cast<float>(ink.x + ink.w) / sx)) + 1;
    const int iy1 = dst.y + static_cast<int>(std::ceil(static_cast<float>(ink.y + ink.h) / sy)) + 1;
    // With ink from 10 to 30, sx = 0.5 and dst.x = 100, the columns run from 119 to 161.
    const SDL_Rect inked{ix0, iy0, ix1 - ix0, iy1 - iy0};
    SDL_Rect covered, r;
    // Widening by a pixel can step outside dst, so the span is cut back to it before the clip is
    // applied.
    if (!SDL_IntersectRect(&dst, &inked, &covered) || !SDL_IntersectRect(&covered, &bounds, &r)) return true;
    // Bilinear sampling, pixel centres onto pixel centres, in 8-bit fixed point; the border
    // makes every sample's four taps valid. Per-column taps are worked out once.
    maskColumns_.resize(static_cast<std::size_t>(r.w));
    // The column table is the same for every row. It is a member, so its memory is reused from one
    // text to the next.
    for (int i = 0; i < r.w; ++i) {
        // At sx = 2, column 0 gives u = 0.5: x0 is 0 and the weight 128, an even mix of text
        // pixels 0 and 1. At sx = 0.5 it gives u = -0.25: x0 is -1 and the weight 192, so a
        // quarter comes from the empty border, which softens the edge.
        const float u = (static_cast<float>(r.x + i - dst.x) + 0.5f) * sx - 0.5f;
        // From -1 to w - 1, so the stored index runs from 0 to w and its right-hand neighbour is
        // at most w + 1, the last column of the stride.
        const int x0 = std::clamp(static_cast<int>(std::floor(u)), -1, w - 1);
        const int fx = std::clamp(static_cast<int>((u - static_cast<float>(x0)) * 256.0f + 0.5f), 0, 256);
        maskColumns_[static_cast<std::size_t>(i)] = {x0 + 1, fx};
    }
    const int alpha = c.a + (c.a >> 7);  // 0..256
    for (int py = r.y; py < r.y + r.h; ++py) {
        const float v = (static_cast<float>(py - dst.y) + 0.5f) * sy - 0.5f;
        // The same bounds for rows: bottom is at most row h + 1, the lower border.
        const int y0 = std::clamp(static_cast<int>(std::floor(v)), -1, h - 1);
        const int fy = std::clamp(static_cast<int>((v - static_cast<float>(y0)) * 256.0f + 0.5f), 0, 256);
        const std::uint8_t* top = mask + static_cast<std::size_t>(y0 + 1) * static_cast<std::size_t>(stride);
        const std::uint8_t* bottom = top + stride;
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface_->pixels) + py * surface_->pitch) + r.x;
        for (int i = 0; i < r.w; ++i) {
            const MaskColumn col = maskColumns_[static_cast<std::size_t>(i)];
            const int t = top[col.index] * (256 - col.weight) + top[col.index + 1] * col.weight;
            const int b = bottom[col.index] * (256 - col.weight) + bottom[col.index + 1] * col.weight;
            // Both weight pairs add up to 256, so the sum is at most 255 * 65536. That fits an
            // int, and the shift by 16 brings it back to 255.
            const int coverage = (t * (256 - fy) + b * fy) >> 16;  // 0..255
            const int a = (coverage * alpha) >> 8;
            if (a != 0) row[i] = Blend(row[i], c, a + (a >> 7));
        }
    }
    return true;
}

// Uses the bucket and scale that DrawText would, and may rasterise the text into the cache to do
// so. It works outside a frame as well. An empty string has width 0 but a full line's height,
// which keeps layouts from collapsing.
Vec2 SdlRenderBackend::MeasureText(std::string_view utf8, float pixelHeight, bool bold) {
    if (!text_ || !Finite(pixelHeight) || !(pixelHeight > 0)) return {0, 0};
    const Vec2 emptyLine{0, pixelHeight * text_->LineHeightRatio()};
    if (utf8.empty()) return emptyLine;
    const int bucket = TextCache::BucketFor(pixelHeight);
    const TextCache::Entry* entry = text_->Get(utf8, bucket, bold, engine::TextAlign::Left);
    // When the text gives no entry, a loaded font still yields the line height; without a font
    // there is no size at all.
    if (!entry || !entry->texture) return text_->HasFont() ? emptyLine : Vec2{0, 0};
    const float scale = pixelHeight / static_cast<float>(bucket);
    return {entry->width * scale, entry->height * scale};
}

void SdlRenderBackend::DrawImage(const Image& image, RectF dst, Color tint) {
    if (!Drawing() || image.Empty() || !Finite(dst)) return;
    const SDL_Color c = ToSdl(tint);
    if (c.a == 0) return;
    const SDL_Rect r = PixelRect(dst);
    if (r.w <= 0 || r.h <= 0) return;

    // Keyed by the image's address, so the entry does not keep the image alive. A new image gets
    // an empty entry here, and its version decides below whether pixels are uploaded.
    ImageTexture& e = images_[&image];
    e.lastFrame = frame_;
    if (e.version != image.Version()) {
        // Recorded before the texture is made, so a failed creation is logged once and not every
        // frame. Further draws return quietly until the version changes or the entry is evicted.
        e.version = image.Version();
        // Only a change of size needs a new texture; new pixels of the same size go into the old
        // one.
        if (e.texture && (e.width != image.Width() || e.height != image.Height())) {
            SDL_DestroyTexture(e.texture);
            e.texture = nullptr;
        }
        if (!e.texture) {
            e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.Width(),
                                          image.Height());
            if (!e.texture) {
                Log::Error("Render: cannot make a texture for a " + std::to_string(image.Width()) + "x" +
                           std::to_string(image.Height()) + " image: " + SDL_GetError());
                return;
            }
            e.width = image.Width();
            e.height = image.Height();
            SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
        }
        // The last argument is the row length in bytes, four per RGBA pixel with no padding.
        SDL_UpdateTexture(e.texture, nullptr, image.Pixels(), image.Width() * 4);
    }
    if (!e.texture) return;
    SDL_SetTextureColorMod(e.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(e.texture, c.a);
    SDL_RenderCopy(renderer_, e.texture, nullptr, &r);
}

void SdlRenderBackend::EvictIdleImages() {
    for (auto it = images_.begin(); it != images_.end();) {
        // With imageIdleFrames = 300, an image last drawn in frame 100 expires after frame 400 and
        // goes at the sweep in frame 420. An evicted image is uploaded again when it is next
        // drawn.
        if (it->second.lastFrame + static_cast<std::uint64_t>(std::max(options_.imageIdleFrames, 1)) < frame_) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = images_.erase(it);
        } else {
            ++it;
        }
    }
}

// Brings SDL's clip in line with the top of the stack and must follow each change to the stack or
// its base. An empty clip is not passed to SDL: clippedAway_ makes Drawing refuse the calls
// instead.
void SdlRenderBackend::ApplyClip() {
    clippedAway_ = false;
    if (clips_.size() > offscreenClipBase_) {
        const ClipRect& top = clips_.back();
        if (top.w <= 0 || top.h <= 0) {
            clippedAway_ = true;
            return;
        }
        const SDL_Rect r{top.x, top.y, top.w, top.h};
        SDL_RenderSetClipRect(renderer_, &r);
    } else {
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
}

// Stores the new clip already cut by the current one, so an inner clip can never widen an outer
// one: 80 to 150 inside 0 to 100 becomes 80 to 100. Rectangles that miss each other or are not
// finite give an empty clip, which is still pushed so the matching PopClip stays in step.
void SdlRenderBackend::PushClip(RectF rect) {
    SDL_Rect r = Finite(rect) ? PixelRect(rect) : SDL_Rect{0, 0, 0, 0};
    ClipRect c{r.x, r.y, std::max(r.w, 0), std::max(r.h, 0)};
    if (clips_.size() > offscreenClipBase_) {
        const ClipRect& outer = clips_.back();
        const int x0 = std::max(c.x, outer.x), y0 = std::max(c.y, outer.y);
        const int x1 = std::min(c.x + c.w, outer.x + outer.w), y1 = std::min(c.y + c.h, outer.y + outer.h);
        c = {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
    }
    clips_.push_back(c);
    ApplyClip();
}

void SdlRenderBackend::PopClip() {
    // During an off-screen pass the base protects the frame's own clips from a surplus pop.
    if (clips_.size() <= offscreenClipBase_) {
        if (!warnedClip_) Log::Warning("Render: PopClip without a matching PushClip");
        warnedClip_ = true;
        return;
    }
    clips_.pop_back();
    ApplyClip();
}

// Reads from whatever target is bound, so callers bind it first and pass its size. out keeps its
// buffer when the size already fits; if the read fails, its contents should not be used.
bool SdlRenderBackend::ReadPixels(Image& out, IVec2 size) {
    if (size.x <= 0 || size.y <= 0) {
        Log::Error("Render: nothing to capture (output is empty)");
        return false;
    }
    if (out.Width() != size.x || out.Height() != size.y) out.Resize(size.x, size.y);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.MutablePixels(), size.x * 4) != 0) {
        Log::Error(std::string("Render: cannot read the frame's pixels: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool SdlRenderBackend::Capture(Image& out) {
    // In these cases the picture is in the current target, or there is no frame target to turn to,
    // and Size gives the matching dimensions.
    if (offscreenActive_ || surface_ || inFrame_ || !frameTarget_) return ReadPixels(out, Size());
    // Between frames in a window the finished frame lives in the frame target.
    SDL_SetRenderTarget(renderer_, frameTarget_);
    const bool ok = ReadPixels(out, frameTargetSize_);
    // Between frames the window is the target, so that is what gets restored.
    SDL_SetRenderTarget(renderer_, nullptr);
    return ok;
}

// Redirects drawing into a texture until EndOffscreen; passes cannot be nested. The texture is
// kept and used again by later passes of the same size.
bool SdlRenderBackend::BeginOffscreen(IVec2 size, Color clear) {
    if (offscreenActive_) {
        Log::Error("Render: an off-screen pass is already active");
        return false;
    }
    if (size.x <= 0 || size.y <= 0 || size.x > kMaxTargetSide || size.y > kMaxTargetSide) {
        Log::Error("Render: off-screen size " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                   " is outside 1.." + std::to_string(kMaxTargetSide));
        return false;
    }
    if (!offscreen_ || offscreenSize_ != size) {
        if (offscreen_) SDL_DestroyTexture(offscreen_);
        offscreen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, size.x, size.y);
        offscreenSize_ = size;
        if (!offscreen_) {
            Log::Error(std::string("Render: cannot create an off-screen target: ") + SDL_GetError());
            return false;
        }
    }
    // Remembered so that a pass opened in the middle of a frame can return to that frame's target.
    offscreenPrevTarget_ = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, offscreen_) != 0) {
        Log::Error(std::string("Render: cannot draw into the off-screen target: ") + SDL_GetError());
        return false;
    }
    offscreenActive_ = true;
    // Clips already on the stack stay there but stop counting: with two of them the base is 2 and
    // the pass starts unclipped. The base has to be set before ApplyClip reads it.
    offscreenClipBase_ = clips_.size();
    ApplyClip();
    const SDL_Color c = ToSdl(clear);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
    return true;
}

bool SdlRenderBackend::EndOffscreen(Image& out) {
    if (!offscreenActive_) {
        Log::Error("Render: EndOffscreen without BeginOffscreen");
        return false;
    }
    // The pixels are read while the off-screen texture is still bound. A failed read does not cut
    // the cleanup short: the target and clips are restored either way and only the result says
    // false.
    const bool ok = ReadPixels(out, offscreenSize_);
    if (clips_.size() > offscreenClipBase_) {
        if (!warnedClip_) Log::Warning("Render: a PushClip had no PopClip before the off-screen pass ended");
        warnedClip_ = true;
        clips_.resize(offscreenClipBase_);
    }
    SDL_SetRenderTarget(renderer_, offscreenPrevTarget_);
    offscreenActive_ = false;
    offscreenClipBase_ = 0;
    // Comes after the target and base are back, so the frame's own clip applies to the frame's
    // target again.
    ApplyClip();
    return ok;
}

} // namespace bulwark::platform
