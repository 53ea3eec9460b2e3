/*
 * Moves a content rectangle inside a viewport. Drags, wheel turns and the glide after a flick all
 * pass through ScrollBy, which clamps the shift and reports what was really applied. OnDrag turns
 * that result into a velocity, and Update spends it once the press has ended. No scroll position
 * is stored: it is derived from the two layout rectangles when asked for.
 */
#include "engine/ui/ScrollView.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace bulwark::engine {

namespace {

constexpr float kEpsilon = 1e-3f;

struct Axis {
    float viewMin, viewSize, contentMin, contentSize;
    float Hidden() const { return contentSize - viewSize; }
    // With a view from 0 of size 400 and content from -150 of size 1000, 600 units are hidden and
    // the position is 150 / 600 = 0.25.
    float Normalized() const {
        const float hidden = Hidden();
        if (hidden <= kEpsilon) return viewMin > contentMin + kEpsilon ? 1.0f : 0.0f;
        return (viewMin - contentMin) / hidden;
    }
    // Content shift that puts the position at `n` (clamped), 0 if nothing scrolls.
    float ShiftFor(float n) const {
        const float hidden = Hidden();
        if (hidden <= kEpsilon) return 0.0f;
        return (viewMin - std::clamp(n, 0.0f, 1.0f) * hidden) - contentMin;
    }
};

Axis AxisOf(const RectF& view, const RectF& content, int axis) {
    if (axis == 0) return {view.x, view.w, content.x, content.w};
    return {view.y, view.h, content.y, content.h};
}

} // namespace

Vec2 ScrollView::normalizedPosition() const {
    const RectTransform* c = content_.Get();
    const RectTransform* v = GetComponent<RectTransform>();
    if (!c || !v) return {0, 0};
    const RectF view = v->Rect(), content = c->Rect();
    return {AxisOf(view, content, 0).Normalized(), AxisOf(view, content, 1).Normalized()};
}

void ScrollView::SetNormalizedPosition(Vec2 position) {
    RectTransform* c = content_.Get();
    const RectTransform* v = GetComponent<RectTransform>();
    if (!c || !v) return;
    const RectF view = v->Rect(), content = c->Rect();
    const Vec2 shift{AxisOf(view, content, 0).ShiftFor(position.x), AxisOf(view, content, 1).ShiftFor(position.y)};
    if (shift.x == 0 && shift.y == 0) return;
    // The anchored position is added straight into the pivot point, so the layout rectangle moves
    // by exactly this shift.
    c->SetAnchoredPosition(c->anchoredPosition() + shift);
    onValueChanged.Emit(normalizedPosition());
}

Vec2 ScrollView::ScrollBy(Vec2 delta) {
    RectTransform* c = content_.Get();
    const RectTransform* v = GetComponent<RectTransform>();
    if (!c || !v) return {0, 0};
    const RectF view = v->Rect(), content = c->Rect();
    Vec2 shift{0, 0};
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal : vertical)) continue;
        const Axis a = AxisOf(view, content, axis);
        if (a.Hidden() <= kEpsilon) continue;
        // Content min may range over [viewMin - hidden, viewMin].
        const float target = std::clamp(a.contentMin + delta[axis], a.viewMin - a.Hidden(), a.viewMin);
        // With the view at 0 and content at -20, a delta of +50 is clamped to target 0, so the
        // shift is 20.
        shift[axis] = target - a.contentMin;
    }
    if (shift.x == 0 && shift.y == 0) return shift;
    c->SetAnchoredPosition(c->anchoredPosition() + shift);
    onValueChanged.Emit(normalizedPosition());
    return shift;
}

void ScrollView::OnDrag(Vec2 pixelDelta) {
    const RectTransform* v = GetComponent<RectTransform>();
    if (!v) return;
    const RectF layout = v->Rect(), screen = v->ScreenRect();
    // The screen size is a divisor below; a viewport scaled to nothing cannot convert pixels.
    if (layout.w <= 0 || layout.h <= 0 || screen.w <= 0 || screen.h <= 0) return;
    // Window pixels (y down) to canvas units (y up).
    const Vec2 moved = ScrollBy({pixelDelta.x * layout.w / screen.w, -pixelDelta.y * layout.h / screen.h});
    // The speed is built from the clamped movement, so pulling against an end adds none.
    const float dt = time().unscaledDeltaTime();
    // The flick speed: the last few frames of the drag, smoothed.
    if (dt > 0) velocity_ = velocity_ * 0.5f + (moved / dt) * 0.5f;
    movedThisFrame_ = true;
}

void ScrollView::OnDragBegin() {
    held_ = true;
    velocity_ = {0, 0};
}

void ScrollView::OnDragEnd() { held_ = false; }

void ScrollView::Update() {
    const float dt = time().unscaledDeltaTime();
    if (held_) {
        // Held still: no flick left in it.
        if (!movedThisFrame_) velocity_ *= 0.5f;
        // Cleared on every held frame, so a frame without a drag halves the velocity and a pause
        // before release weakens the flick.
        movedThisFrame_ = false;
        return;
    }
    // Both axes must be below one unit per second to end the glide; one fast axis keeps it
    // running.
    if (!inertia || (std::fabs(velocity_.x) < 1.0f && std::fabs(velocity_.y) < 1.0f) || dt <= 0) {
        velocity_ = {0, 0};
        return;
    }
    const Vec2 step = velocity_ * dt;
    const Vec2 moved = ScrollBy(step);
    // Stopped by an end: that axis glides no further.
    for (int axis = 0; axis < 2; ++axis)
        if (std::fabs(moved[axis]) < std::fabs(step[axis]) * 0.5f) velocity_[axis] = 0;
    // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, two
    // half-second steps multiply by about 0.367 each, again 0.135 per second.
    velocity_ *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
}

void ScrollView::OnScroll(Vec2 notches) {
    // Turning the wheel toward the user shows what lies below: the content moves up.
    Vec2 n = notches;
    // One notch toward the user (y -1) becomes x 1, which moves the content left by wheelStep.
    if (horizontal && !vertical && n.x == 0) n.x = -n.y;
    ScrollBy({-n.x * wheelStep, -n.y * wheelStep});
}

} // namespace bulwark::engine
