/*
 * Records each drawing request as a Call instead of making pixels, so tests can check order,
 * geometry and colour. The drawing overrides go through Push, which appends to one list;
 * BeginFrame empties that list and starts it with a "clear" entry, so it holds the latest frame
 * only, while the frame and present counters keep growing. Of then picks out the calls of one kind
 * in drawing order. Run a frame before reading, and read again after the next one.
 */
#pragma once
// A RenderBackend that writes down what it is asked to draw (no pixels), for checking
// what the world renderers send and in which order.
#include "engine/Image.h"
#include "engine/RenderBackend.h"

#include <string>
#include <vector>

namespace bulwark::test {

class DrawRecorder : public engine::RenderBackend {
public:
    struct Call {
        std::string op; // rect, rounded, circle, ring, polygon, line, text, image, push, pop
        engine::RectF rect{};
        engine::Color color{};
        float value = 0; // radius, corner radius, line width, text size
        std::vector<engine::Vec2> points;
        std::string text;
        engine::TextAlign align{};
        engine::TextVAlign valign{};
    };
    std::vector<Call> calls;
    engine::IVec2 size{540, 960};
    int frames = 0, presents = 0;

    // The reference points into the vector, so finish filling the entry before the next Push,
    // which may reallocate.
    Call& Push(std::string op, engine::RectF rect = {}, engine::Color color = {}, float value = 0) {
        Call& c = calls.emplace_back();
        c.op = std::move(op);
        c.rect = rect;
        c.color = color;
        c.value = value;
        return c;
    }

    engine::IVec2 Size() const override { return size; }
    void BeginFrame(engine::Color clear) override {
        calls.clear();
        Push("clear", {}, clear);
        ++frames;
    }
    void EndFrame() override { ++presents; }
    void FillRect(engine::RectF r, engine::Color c) override { Push("rect", r, c); }
    void FillRoundedRect(engine::RectF r, float radius, engine::Color c) override {
        Push("rounded", r, c, radius);
    }
    void FillCircle(engine::Vec2 p, float radius, engine::Color c) override {
        // A centre is stored in rect.x and rect.y, with no half-size subtracted; the radius goes
        // into value.
        Push("circle", {p.x, p.y, 0, 0}, c, radius);
    }
    void StrokeCircle(engine::Vec2 p, float radius, float thickness, engine::Color c) override {
        // The thickness travels in rect.w, as value already holds the radius.
        Push("ring", {p.x, p.y, thickness, 0}, c, radius);
    }
    void FillConvexPolygon(const engine::Vec2* pts, int n, engine::Color c) override {
        // Copied, because the caller's array need not outlive the call.
        Push("polygon", {}, c).points.assign(pts, pts + n);
    }
    void DrawPolyline(const engine::Vec2* pts, int n, float width, engine::Color c) override {
        Push("line", {}, c, width).points.assign(pts, pts + n);
    }
    void DrawText(std::string_view utf8, engine::Vec2 anchor, float px, engine::Color c, engine::TextAlign a,
                  engine::TextVAlign v, bool) override {
        Call& call = Push("text", {anchor.x, anchor.y, 0, 0}, c, px);
        call.text = std::string(utf8);
        call.align = a;
        call.valign = v;
    }
    engine::Vec2 MeasureText(std::string_view utf8, float px, bool) override {
        // Made-up but repeatable metrics that count bytes, not characters: "17" at 10 px measures
        // 10 x 11.7.
        return {0.5f * px * static_cast<float>(utf8.size()), 1.17f * px};
    }
    void DrawImage(const engine::Image&, engine::RectF dst, engine::Color tint) override {
        Push("image", dst, tint);
    }
    void PushClip(engine::RectF r) override { Push("push", r); }
    void PopClip() override { Push("pop"); }
    bool Capture(engine::Image&) override { return false; }
    bool BeginOffscreen(engine::IVec2, engine::Color c) override {
        Push("offscreen", {}, c);
        return true;
    }
    bool EndOffscreen(engine::Image& out) override {
        out.Resize(1, 1);
        return true;
    }

    // The pointers refer to entries of calls and dangle once another call is recorded or a frame
    // begins.
    std::vector<const Call*> Of(const std::string& op) const {
        std::vector<const Call*> out;
        for (const Call& c : calls)
            if (c.op == op) out.push_back(&c);
        return out;
    }
};

} // namespace bulwark::test
