#pragma once
// The drawing interface the engine's renderer and UI call each frame. Coordinates are
// PIXELS of the current output (the window's drawable, the headless surface, or an
// off-screen target while one is active), origin at the top-left, y down.
//
// Contract:
// - A frame is BeginFrame() ... draw calls ... EndFrame(). Draw calls outside a frame
//   are ignored.
// - Shapes are alpha-blended with anti-aliased edges. Colours are 0..1 and are not
//   premultiplied.
// - Text is drawn with the backend's built-in font. `pixelHeight` is the font size in
//   pixels (the em; a line of text is about 1.17 times as tall). Rendered strings are
//   cached by the backend, so drawing the same string every frame is cheap.
// - Images are drawn from engine::Image; the backend keeps a texture per image and
//   re-uploads it when the image's Version() changes.
// - Capture() reads the current output: the finished frame after EndFrame() (valid
//   until the next BeginFrame()), or the frame drawn so far.
// - BeginOffscreen()/EndOffscreen() redirect drawing into an off-screen target of any
//   size (render-to-image); they nest inside a frame or stand alone, not in each other.
// - Per-frame calls allocate nothing in steady state. Main thread only.
#include "engine/Math.h"

#include <string_view>

namespace bulwark::engine {

class Image;

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

class RenderBackend {
public:
    // The largest side of any output (a window's drawable, the headless surface, an
    // off-screen target): the software renderer's limit, so every backend shares it.
    static constexpr int kMaxSide = 8192;

    virtual ~RenderBackend();

    // Pixel size of the current output.
    virtual IVec2 Size() const = 0;

    virtual void BeginFrame(Color clear) = 0;
    virtual void EndFrame() = 0; // presents (windowed); the frame stays readable

    virtual void FillRect(RectF rect, Color color) = 0;
    virtual void FillRoundedRect(RectF rect, float radius, Color color) = 0;
    virtual void FillCircle(Vec2 centre, float radius, Color color) = 0;
    // A ring centred on `radius`, `thickness` wide.
    virtual void StrokeCircle(Vec2 centre, float radius, float thickness, Color color) = 0;
    // Any convex polygon (either winding): rotated rectangles, ellipses, wedges.
    virtual void FillConvexPolygon(const Vec2* points, int count, Color color) = 0;
    // A thick open line through the points, with mitred joins rounded at sharp turns.
    virtual void DrawPolyline(const Vec2* points, int count, float width, Color color) = 0;

    // `anchor` is the point the alignment refers to: (Left, Top) puts the text's
    // top-left corner there, (Center, Middle) its centre. Lines split at '\n'.
    virtual void DrawText(std::string_view utf8, Vec2 anchor, float pixelHeight, Color color,
                          TextAlign align = TextAlign::Left, TextVAlign valign = TextVAlign::Top,
                          bool bold = false) = 0;
    // Width and height in pixels of the text's box as DrawText would draw it.
    virtual Vec2 MeasureText(std::string_view utf8, float pixelHeight, bool bold = false) = 0;

    // Stretches the whole image over `dst`; `tint` multiplies its colours and alpha.
    virtual void DrawImage(const Image& image, RectF dst, Color tint = {}) = 0;

    // Clips drawing to `rect` intersected with the enclosing clip. Pops must match pushes.
    virtual void PushClip(RectF rect) = 0;
    virtual void PopClip() = 0;

    virtual bool Capture(Image& out) = 0;

    // Redirects drawing into a `size` target cleared to `clear`; Size() reports `size`
    // until EndOffscreen(), which reads the target into `out` and restores the output.
    virtual bool BeginOffscreen(IVec2 size, Color clear) = 0;
    virtual bool EndOffscreen(Image& out) = 0;
};

} // namespace bulwark::engine
