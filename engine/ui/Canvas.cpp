/*
 * Converts between canvas units and window pixels with one uniform scale and a centred rectangle,
 * and registers the canvas with the UISystem while it is enabled.
 */
#include "engine/ui/Canvas.h"

#include "engine/World.h"
#include "engine/ui/UISystem.h"

#include <algorithm>

namespace bulwark::engine {

float Canvas::ScaleFactor() const {
    // Avoids dividing by zero; ScreenToCanvas tests for this zero scale before its own division.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 0;
    const float s = std::min(screenSize_.x / referenceResolution.x, screenSize_.y / referenceResolution.y);
    return std::max(0.0f, s);
}

RectF Canvas::ScreenRect() const {
    const float s = ScaleFactor();
    const float w = referenceResolution.x * s, h = referenceResolution.y * s;
    // A 1920 x 1080 window gives scale 0.5625 and a 607.5 x 1080 rectangle, so x is (1920 - 607.5)
    // / 2 = 656.25 and y is 0.
    return {(screenSize_.x - w) * 0.5f, (screenSize_.y - h) * 0.5f, w, h};
}

Vec2 Canvas::CanvasToScreen(Vec2 p) const {
    const RectF r = ScreenRect();
    const float s = ScaleFactor();
    return {r.x + p.x * s, r.y + (referenceResolution.y - p.y) * s};
}

Vec2 Canvas::ScreenToCanvas(Vec2 pixel) const {
    const float s = ScaleFactor();
    if (s <= 0) return {0, 0};
    const RectF r = ScreenRect();
    return {(pixel.x - r.x) / s, referenceResolution.y - (pixel.y - r.y) / s};
}

RectF Canvas::CanvasToScreen(RectF rect) const {
    const float s = ScaleFactor();
    // With y up, the top edge is y + h; that corner becomes the pixel rectangle's origin.
    const Vec2 topLeft = CanvasToScreen(Vec2(rect.x, rect.y + rect.h));
    return {topLeft.x, topLeft.y, rect.w * s, rect.h * s};
}

void Canvas::OnEnable() {
    if (UISystem* ui = world().GetSystem<UISystem>()) ui->AddCanvas(*this);
}

void Canvas::OnDisable() {
    if (UISystem* ui = world().GetSystem<UISystem>()) ui->RemoveCanvas(*this);
}

} // namespace bulwark::engine
