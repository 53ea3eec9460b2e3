/*
 * Computes rectangles on demand by recursing up to the nearest canvas, then placing each level
 * inside its parent's result on the way back. Nothing is cached, so a query sees the current
 * anchors and scales but pays for the whole walk. The layout rectangle stays unscaled; scale and
 * offset accumulate beside it until Drawn() applies them.
 */
#include "engine/ui/RectTransform.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"

#include <algorithm>

namespace bulwark::engine {

// A negative scale swaps the corners, hence the min and max: x 10, w 20 at scale -1 maps to -10
// and -30, giving x -30, w 20.
RectF UIPlacement::Drawn() const {
    const Vec2 a = scale * Vec2(rect.x, rect.y) + offset;
    const Vec2 b = scale * Vec2(rect.x + rect.w, rect.y + rect.h) + offset;
    const Vec2 lo = glm::min(a, b), hi = glm::max(a, b);
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

RectTransform& RectTransform::Create(World& world, std::string name, GameObject* parent) {
    GameObject& o = world.CreateObject(std::move(name), parent);
    o.SetLayer(kUILayer);
    return o.AddComponent<RectTransform>();
}

void RectTransform::Stretch() {
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    sizeDelta_ = {0, 0};
    anchoredPosition_ = {0, 0};
}

UIPlacement RectTransform::PlaceIn(const UIPlacement& parent) const {
    const Vec2 rmin{parent.rect.x, parent.rect.y};
    const Vec2 rsize{parent.rect.w, parent.rect.h};
    const Vec2 amin = rmin + anchorMin_ * rsize;
    const Vec2 amax = rmin + anchorMax_ * rsize;
    // With a parent 0..1000 wide, anchors 0.25 and 0.75, sizeDelta -20 and pivot 0.5, the width is
    // 480, the pivot point 500 and the left edge 260.
    const Vec2 size = (anchorMax_ - anchorMin_) * rsize + sizeDelta_;
    const Vec2 pivotPoint = amin + (amax - amin) * pivot_ + anchoredPosition_;
    const Vec2 lo = pivotPoint - pivot_ * size;

    UIPlacement out;
    out.rect = {lo.x, lo.y, size.x, size.y};
    const Vec3 ls = transform().localScale();
    const Vec2 s{ls.x, ls.y};
    // Own map p -> pivot + s * (p - pivot), then the parent's.
    out.scale = parent.scale * s;
    // Keeps the pivot fixed: pivot 100 at scale 0.5 gives offset 50, so 100 maps to 100 and 120 to
    // 110.
    out.offset = parent.scale * (pivotPoint * (Vec2(1, 1) - s)) + parent.offset;
    return out;
}

// A canvas ends the recursion even if its object also has a RectTransform. canvasOut is left
// untouched when no canvas is found, so callers must initialise it.
UIPlacement RectTransform::PlacementOf(const GameObject& object, Canvas** canvasOut) {
    if (const Canvas* c = object.GetComponent<Canvas>()) {
        if (canvasOut) *canvasOut = const_cast<Canvas*>(c);
        return UIPlacement{c->Rect()};
    }
    UIPlacement parent = object.parent()
                             ? PlacementOf(*object.parent(), canvasOut)
                             : UIPlacement{{0, 0, Canvas::kReferenceWidth, Canvas::kReferenceHeight}};
    if (const RectTransform* rt = object.GetComponent<RectTransform>()) return rt->PlaceIn(parent);
    return parent;
}

RectF RectTransform::Rect() const { return PlacementOf(gameObject()).rect; }

RectF RectTransform::ScreenRect() const {
    Canvas* c = nullptr;
    const UIPlacement p = PlacementOf(gameObject(), &c);
    const RectF drawn = p.Drawn();
    if (c) return c->CanvasToScreen(drawn);
    // No canvas: as if on a reference-sized window at scale 1.
    return {drawn.x, Canvas::kReferenceHeight - (drawn.y + drawn.h), drawn.w, drawn.h};
}

Canvas* RectTransform::canvas() const {
    for (GameObject* o = &gameObject(); o; o = o->parent())
        if (Canvas* c = o->GetComponent<Canvas>()) return c;
    return nullptr;
}

} // namespace bulwark::engine
