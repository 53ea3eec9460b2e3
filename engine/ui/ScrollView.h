#pragma once
// A scrolling area. The component sits on the viewport object (its RectTransform is
// the visible window); `content` is a RectTransform below it, usually larger. Dragging
// the pointer anywhere over the viewport moves the content along the enabled axes,
// 1:1 with the pointer and clamped to the content's edges (no elastic overshoot, no
// inertia). Descendants are drawn and hit only inside the viewport.
//
// normalizedPosition: (horizontal, vertical), each 0 at the left / bottom end and 1 at
// the right / top end of the scrollable range, from the layout rectangles (scale
// ignored). Along an axis where the content is no larger than the viewport it reads 1
// when the content's low edge is below the viewport's, else 0 (0 when aligned), and
// setting it moves nothing. Set values are clamped to 0..1. onValueChanged runs with
// the new position whenever a drag or a set moves the content.
#include "engine/Signal.h"
#include "engine/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIElement.h"

namespace bulwark::engine {

class ScrollView : public UIElement {
public:
    bool horizontal = false;
    bool vertical = true;
    Signal<ScrollView, Vec2> onValueChanged;

    RectTransform* content() const { return content_.Get(); }
    void SetContent(RectTransform* content) { content_ = content; }

    Vec2 normalizedPosition() const;
    void SetNormalizedPosition(Vec2 position);
    // Moves the content by `delta` canvas units (y up) along the enabled axes, clamped;
    // returns how far it moved.
    Vec2 ScrollBy(Vec2 delta);

    // After a flick the content glides on, its speed falling to decelerationRate of
    // itself each second (real time); a press stops it.
    bool inertia = true;
    float decelerationRate = 0.135f;

    bool IsRaycastTarget() const override { return true; }
    bool ClipsChildren() const override { return true; }
    bool HandlesDrag() const override { return true; }
    void OnDrag(Vec2 pixelDelta) override;
    void OnDragBegin() override;
    void OnDragEnd() override;
    void Update() override;
    // A wheel notch moves the content by wheelStep canvas units; with only the
    // horizontal axis on, the ordinary wheel scrolls sideways.
    void OnScroll(Vec2 notches) override;
    float wheelStep = 120.0f;

    Vec2 velocity() const { return velocity_; }

private:
    Ref<RectTransform> content_;
    Vec2 velocity_{0, 0};  // canvas units per second
    bool held_ = false;
    bool movedThisFrame_ = false;
};

} // namespace bulwark::engine
