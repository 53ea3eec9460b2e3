#pragma once
// The layout rectangle of a UI object, relative to its parent's rectangle.
//
// Canvas units, x to the right and y UP, origin at the bottom-left of the canvas
// (1080 x 1920 by default). With R the parent's rectangle (the canvas for a top-level
// widget, or the nearest ancestor with a RectTransform):
//   anchor box  = R.min + anchorMin * R.size  ..  R.min + anchorMax * R.size
//   size        = (anchorMax - anchorMin) * R.size + sizeDelta
//   pivot point = lerp(anchor box min, anchor box max, pivot) + anchoredPosition
//   Rect()      = the box of `size` whose `pivot` fraction sits on the pivot point
// So with anchorMin == anchorMax the size is sizeDelta, and anchors (0,0)-(1,1) with
// sizeDelta (0,0) fill the parent. anchoredPosition is the pivot's offset from its
// anchor reference point; setters are plain stores (panels slide every frame) and
// rectangles are computed on demand by walking up the parents.
//
// Rect() is the layout rectangle and ignores scale. The object's Transform local scale
// (x, y) scales what is drawn and hit-tested around the pivot, children included;
// ScreenRect() is that drawn rectangle in window pixels (origin top-left, y down).
// Transform rotation and position are ignored by UI objects.
#include "engine/Component.h"
#include "engine/Math.h"

#include <string>

namespace bulwark::engine {

class Canvas;
class World;

inline constexpr int kUILayer = 5;

// A layout rectangle plus the per-axis map p -> scale * p + offset (canvas units) that
// the local scales of the object and its ancestors apply to what is drawn.
struct UIPlacement {
    RectF rect;
    Vec2 scale{1, 1};
    Vec2 offset{0, 0};
    RectF Drawn() const;  // `rect` through the map, with non-negative size
};

class RectTransform : public Component {
public:
    // A new object on the UI layer with a RectTransform, under `parent`.
    static RectTransform& Create(World& world, std::string name, GameObject* parent = nullptr);

    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    Vec2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchorMin(Vec2 v) { anchorMin_ = v; }
    void SetAnchorMax(Vec2 v) { anchorMax_ = v; }
    void SetAnchors(Vec2 min, Vec2 max) { anchorMin_ = min; anchorMax_ = max; }
    void SetPivot(Vec2 v) { pivot_ = v; }
    void SetSizeDelta(Vec2 v) { sizeDelta_ = v; }
    void SetAnchoredPosition(Vec2 v) { anchoredPosition_ = v; }
    // Fill the parent: anchors (0,0)-(1,1), sizeDelta and anchoredPosition zero.
    void Stretch();

    // Layout rectangle in canvas units (bottom-left corner, y up), unscaled.
    RectF Rect() const;
    Vec2 size() const { RectF r = Rect(); return {r.w, r.h}; }
    // Drawn rectangle in window pixels (top-left corner, y down), local scales applied.
    RectF ScreenRect() const;
    // The canvas this rectangle belongs to (nearest ancestor Canvas), or nullptr.
    Canvas* canvas() const;

    // This rectangle placed in the parent's placement.
    UIPlacement PlaceIn(const UIPlacement& parent) const;
    // The placement of any object (with or without a RectTransform) and its canvas.
    static UIPlacement PlacementOf(const GameObject& object, Canvas** canvasOut = nullptr);

private:
    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    Vec2 anchoredPosition_{0, 0};
};

} // namespace bulwark::engine
