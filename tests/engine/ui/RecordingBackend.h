/*
 * Stands in for a real renderer in the UI tests by appending one Call for each supported drawing
 * or clipping operation, in the order they arrive. BeginFrame empties the list, so after a frame
 * it holds that frame's calls alone. Text is measured by a fixed rule rather than a font, which
 * lets tests work out widths by hand.
 */
#pragma once
// A RenderBackend that records the calls the UI makes, for checking draw order, sizes
// and clipping without pixels.
#include "engine/Image.h"
#include "engine/RenderBackend.h"

#include <string>
#include <vector>

namespace bulwark::test {

class RecordingBackend : public engine::RenderBackend {
public:
    struct Call {
        std::string op;    // "rect", "rounded", "circle", "text", "image", "push", "pop"
        // For text this holds the anchor point with zero width and height, not the area covered.
        engine::RectF rect{};
        engine::Color color{};
        std::string text;
        float size = 0;    // text pixel height, circle radius, corner radius
    };
    std::vector<Call> calls;
    // Reported as the window size; a test changes it to draw at another scale or shape.
    engine::IVec2 size{1080, 1920};

    engine::IVec2 Size() const override { return size; }
    void BeginFrame(engine::Color) override { calls.clear(); }
    void EndFrame() override {}
    void FillRect(engine::RectF r, engine::Color c) override { calls.push_back({"rect", r, c, {}, 0}); }
    void FillRoundedRect(engine::RectF r, float radius, engine::Color c) override {
        calls.push_back({"rounded", r, c, {}, radius});
    }
    void FillCircle(engine::Vec2 centre, float radius, engine::Color c) override {
        // Stored as the bounding square: centre (270, 480) with radius 12.5 becomes (257.5, 467.5,
        // 25, 25).
        calls.push_back({"circle", {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, c, {}, radius});
    }
    // Outlined circles, polygons and polylines leave no trace in the list, so call counts do not
    // include them.
    void StrokeCircle(engine::Vec2, float, float, engine::Color) override {}
    void FillConvexPolygon(const engine::Vec2*, int, engine::Color) override {}
    void DrawPolyline(const engine::Vec2*, int, float, engine::Color) override {}
    void DrawText(std::string_view utf8, engine::Vec2 anchor, float pixelHeight, engine::Color c, engine::TextAlign,
                  engine::TextVAlign, bool) override {
        calls.push_back({"text", {anchor.x, anchor.y, 0, 0}, c, std::string(utf8), pixelHeight});
    }
    engine::Vec2 MeasureText(std::string_view utf8, float pixelHeight, bool) override {
        // Width goes by bytes, not characters: at 20 pixels high a byte is 10 wide, so "é", two
        // bytes in UTF-8, measures 20.
        return {0.5f * pixelHeight * static_cast<float>(utf8.size()), 1.17f * pixelHeight};
    }
    void DrawImage(const engine::Image&, engine::RectF dst, engine::Color tint) override {
        calls.push_back({"image", dst, tint, {}, 0});
    }
    void PushClip(engine::RectF r) override { calls.push_back({"push", r, {}, {}, 0}); }
    void PopClip() override { calls.push_back({"pop", {}, {}, {}, 0}); }
    // There are no pixels to hand out, so capturing and offscreen drawing report failure.
    bool Capture(engine::Image&) override { return false; }
    bool BeginOffscreen(engine::IVec2, engine::Color) override { return false; }
    bool EndOffscreen(engine::Image&) override { return false; }
};

} // namespace bulwark::test
