#pragma once
// Base of the UI widgets: what the UISystem asks of a component on a UI object when it
// draws, hit-tests and routes the pointer. Widgets need a RectTransform on their object
// (without one they are neither drawn nor hit) and are only seen under a Canvas.
//
// Pointer routing: a press goes to the topmost raycast target under the pointer; from
// that object up through its parents the first element that HandlesPress() receives
// OnPointerDown, then OnPointerUp when the press ends (release, or a drag took over),
// and OnPointerClick when it is released over the same handler without a drag. The
// first ancestor-or-self that HandlesDrag() gets OnDrag once the pointer has moved
// more than UISystem::kDragThreshold pixels.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bulwark::engine {

class RenderBackend;

struct UIDrawArgs {
    RenderBackend& backend;
    RectF rect;          // the drawn rectangle in window pixels (scales applied)
    Vec2 pixelsPerUnit;  // window pixels per canvas unit along x and y
    float alpha;         // product of the enclosing CanvasGroup alphas
    float time;          // unscaled seconds since start (caret blink)
};

class UIElement : public Component {
public:
    // Counts for RaycastAll and stops the pointer.
    virtual bool IsRaycastTarget() const { return false; }
    virtual void Draw(const UIDrawArgs& /*args*/) {}
    // The object's descendants are drawn and hit only inside its rectangle.
    virtual bool ClipsChildren() const { return false; }

    virtual bool HandlesPress() const { return false; }
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}
    virtual void OnPointerClick() {}
    virtual bool HandlesDrag() const { return false; }
    virtual void OnDrag(Vec2 /*pixelDelta*/) {}
    // A press landed on this drag handler / that press ended (a drag or not).
    virtual void OnDragBegin() {}
    virtual void OnDragEnd() {}
    // The mouse wheel over this drag handler, in notches (y away from the user).
    virtual void OnScroll(Vec2 /*notches*/) {}
};

} // namespace bulwark::engine
