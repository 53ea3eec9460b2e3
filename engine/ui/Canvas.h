#pragma once
// The root of a UI tree, drawn over the world in window space.
//
// Scaling: the canvas is a referenceResolution rectangle (1080 x 1920, portrait) shown
// at the uniform scale min(windowW / refW, windowH / refH) and centred in the window,
// so nothing is ever stretched: a window of another shape gets bars at the sides
// (landscape) or at the top and bottom, and with clipToCanvas (the default) nothing
// of the UI is drawn in those bars. A 540 x 960 window shows the canvas at 0.5.
//
// The canvas's own RectTransform (if any) is ignored: its rectangle is the whole
// reference rectangle. Canvases draw in ascending sortingOrder (ties: the order they
// were first enabled); a Canvas below another Canvas is a root of its own and is
// skipped by the outer tree. The window size comes from the UISystem; without one the
// canvas assumes a window of exactly the reference size.
#include "engine/Component.h"
#include "engine/Math.h"

#include <cstdint>

namespace bulwark::engine {

class Canvas : public Component {
public:
    static constexpr float kReferenceWidth = 1080.0f;
    static constexpr float kReferenceHeight = 1920.0f;

    int sortingOrder = 0;
    Vec2 referenceResolution{kReferenceWidth, kReferenceHeight};
    bool clipToCanvas = true;

    // Window pixels per canvas unit.
    float ScaleFactor() const;
    // The canvas rectangle in canvas units: (0, 0, refW, refH).
    RectF Rect() const { return {0, 0, referenceResolution.x, referenceResolution.y}; }
    // Where the canvas lies in the window, in pixels (top-left corner, y down).
    RectF ScreenRect() const;
    // Canvas units (y up) <-> window pixels (y down).
    Vec2 CanvasToScreen(Vec2 p) const;
    Vec2 ScreenToCanvas(Vec2 pixel) const;
    RectF CanvasToScreen(RectF r) const;

    IVec2 screenSize() const { return screenSize_; }
    // Set by the UISystem every frame from the output size.
    void SetScreenSize(IVec2 size) { screenSize_ = size; }

    std::uint64_t serial() const { return serial_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UISystem;
    IVec2 screenSize_{static_cast<int>(kReferenceWidth), static_cast<int>(kReferenceHeight)};
    std::uint64_t serial_ = 0;  // first-enable order, breaks sortingOrder ties
};

} // namespace bulwark::engine
