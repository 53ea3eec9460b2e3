/*
 * Walks the object trees of the registered canvases, to draw them and to find what lies under a
 * point. Drawing runs in ascending canvas order with parents before children; hit-testing runs in
 * reverse, so hits_[0] is the topmost target. Both walks hand a NodeState down by value, so
 * siblings cannot affect each other. BeginFrame drives one press at a time: BeginPress picks the
 * handlers, TrackDrag may turn the press into a drag, and EndPress or CancelPress closes it.
 */
#include "engine/ui/UISystem.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/RenderBackend.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIElement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bulwark::engine {

namespace {

// Finite on purpose of arithmetic: the default clip's far edge is -1e9 + 2e9 = 1e9, whereas
// infinities would add up to NaN.
constexpr float kHuge = 1e9f;

// Disjoint rectangles give zero size, never negative: spans 0..10 and 20..30 yield start 20, width
// 0.
RectF Intersect(const RectF& a, const RectF& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool Overlaps(const RectF& a, const RectF& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

// What one object contributes to the UI, from a single pass over its components.
struct NodeParts {
    static constexpr int kMaxElements = 8;
    RectTransform* rect = nullptr;
    CanvasGroup* group = nullptr;
    // Uninitialised; only the first elementCount entries may be read.
    UIElement* elements[kMaxElements];  // enabled elements in component order
    int elementCount = 0;
    bool moreElements = false;  // more than kMaxElements: walk the components again
    bool canvas = false;
    bool clips = false;
    bool raycast = false;
};

NodeParts Inspect(const GameObject& o) {
    NodeParts parts;
    for (const auto& cp : o.components()) {
        Component* c = cp.get();
        if (auto* e = dynamic_cast<UIElement*>(c)) {
            // A disabled element neither clips nor stops the pointer, as well as not being drawn.
            if (!e->enabled()) continue;
            parts.clips = parts.clips || e->ClipsChildren();
            parts.raycast = parts.raycast || e->IsRaycastTarget();
            if (parts.elementCount < NodeParts::kMaxElements) parts.elements[parts.elementCount++] = e;
            else parts.moreElements = true;
        } else if (auto* rt = dynamic_cast<RectTransform*>(c)) {
            if (!parts.rect) parts.rect = rt;
        } else if (auto* g = dynamic_cast<CanvasGroup*>(c)) {
            if (!parts.group && g->enabled()) parts.group = g;
        } else if (dynamic_cast<Canvas*>(c)) {
            // Set without checking enabled(), so a disabled nested canvas still ends the walk of
            // the tree around it.
            parts.canvas = true;
        }
    }
    return parts;
}

} // namespace

// What a node inherits from its ancestors during a walk. Each level copies it and changes the
// copy, so the parent's values stay available for tests that must ignore the node's own clip.
struct UISystem::NodeState {
    UIPlacement placement;
    const Canvas* canvas = nullptr;
    RectF clip{-kHuge, -kHuge, 2 * kHuge, 2 * kHuge};  // window pixels
    float alpha = 1;
    bool interactable = true;
};

UISystem::UISystem(RenderBackend* backend) : backend_(backend) {
    canvases_.reserve(16);
    hits_.reserve(64);
}

UISystem::~UISystem() = default;

void UISystem::SetScreenSize(IVec2 size) {
    screen_ = glm::max(size, IVec2(0, 0));
    for (Canvas* c : canvases_) c->SetScreenSize(screen_);
}

void UISystem::AddCanvas(Canvas& canvas) {
    // The serial is given once, so a canvas that is removed and added again keeps its place among
    // equal sorting orders.
    if (!canvas.serial_) canvas.serial_ = NextCanvasSerial();
    canvas.SetScreenSize(screen_);
    // The scan may find canvases that have already registered; a second entry would draw them
    // twice.
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) canvases_.push_back(&canvas);
}

void UISystem::RemoveCanvas(Canvas& canvas) { std::erase(canvases_, &canvas); }

// canvases_ holds raw pointers, so a dying canvas must leave it. The cast succeeds only while the
// object is still a Canvas, so this has to be called before its destructor has finished.
void UISystem::OnComponentDestroyed(Component& component) {
    if (auto* c = dynamic_cast<Canvas*>(&component)) RemoveCanvas(*c);
}

void UISystem::EnsureScanned(World& world) {
    if (scanned_) return;
    scanned_ = true;
    // Canvases enabled before this system was added did not find it.
    std::vector<Canvas*> found;
    world.FindObjectsOfType(found);
    for (Canvas* c : found)
        if (c->isActiveAndEnabled()) AddCanvas(*c);
}

void UISystem::SyncCanvases() {
    // Without a backend the size last given to SetScreenSize stays in force.
    if (backend_) screen_ = glm::max(backend_->Size(), IVec2(0, 0));
    for (Canvas* c : canvases_) c->SetScreenSize(screen_);
    // Insertion sort: tiny and nearly always sorted; std::stable_sort may allocate.
    for (std::size_t i = 1; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i];
        std::size_t j = i;
        auto before = [](const Canvas* a, const Canvas* b) {
            return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->serial_ < b->serial_;
        };
        // Shifts larger entries up until c fits: for orders 0, 10, 5 the 5 passes the 10 and stops
        // after the 0.
        while (j > 0 && before(c, canvases_[j - 1])) {
            canvases_[j] = canvases_[j - 1];
            --j;
        }
        canvases_[j] = c;
    }
}

UISystem::NodeState UISystem::RootState(const Canvas& canvas) const {
    NodeState s;
    s.placement = UIPlacement{canvas.Rect()};
    s.canvas = &canvas;
    if (canvas.clipToCanvas) s.clip = canvas.ScreenRect();
    return s;
}

// --- hit-testing ---

void UISystem::Raycast(Vec2 point) {
    hits_.clear();
    SyncCanvases();
    // Canvases are drawn first to last, so going backwards records the topmost hits first.
    for (std::size_t i = canvases_.size(); i-- > 0;) {
        Canvas* c = canvases_[i];
        HitNode(c->gameObject(), RootState(*c), point, true);
    }
}

// Appends hits in front-to-back order by visiting the children before the object itself. Alpha
// plays no part, so a fully faded group still takes the pointer unless its blocksRaycasts is off.
void UISystem::HitNode(GameObject& o, const NodeState& parent, Vec2 point, bool root) {
    const NodeParts parts = Inspect(o);
    if (parts.canvas && !root) return;  // a nested canvas is a root of its own
    // An object without a RectTransform cannot be hit, but its children are still visited with the
    // placement it inherited.
    const bool hasRect = root || parts.rect;
    NodeState s = parent;
    if (parts.group) {
        // Drops the whole subtree, so whatever lies behind it can be hit.
        if (!parts.group->blocksRaycasts) return;
        // Once an ancestor group turns this off, no group further down can turn it on again.
        s.interactable = s.interactable && parts.group->interactable;
    }
    RectF screen{};
    if (hasRect) {
        // A canvas's own rectangle is the whole canvas, whatever its RectTransform says.
        if (!root) s.placement = parts.rect->PlaceIn(parent.placement);
        screen = s.canvas->CanvasToScreen(s.placement.Drawn());
        if (parts.clips) s.clip = Intersect(parent.clip, screen);
    }
    // Topmost first: later siblings and children are drawn over earlier ones and this.
    // Below a clipping element nothing outside its rectangle can be hit.
    if (!parts.clips || s.clip.Contains(point)) {
        const auto& children = o.children();
        for (std::size_t i = children.size(); i-- > 0;) {
            GameObject* child = children[i];
            if (child->activeSelf()) HitNode(*child, s, point, false);
        }
    }
    // The object's own clip applies to its descendants, so the test here uses the parent's.
    if (hasRect && parts.raycast && parent.clip.Contains(point) && screen.Contains(point))
        hits_.push_back({&o, s.interactable});
}

void UISystem::RaycastAll(Vec2 screenPoint, std::vector<GameObject*>& hits) {
    hits.clear();
    Raycast(screenPoint);
    for (const Hit& h : hits_) hits.push_back(h.object);
}

bool UISystem::IsPointerOverUI(Vec2 screenPoint) {
    // During a press or after other UI input this frame the answer is yes, wherever the point is.
    if (consumed_) return true;
    Raycast(screenPoint);
    for (const Hit& h : hits_)
        if (h.object->layer() == kUILayer) return true;
    return false;
}

// Searches from the object upward and returns the first enabled match in component order. The
// canvas object is examined too, but nothing above it.
UIElement* UISystem::FindHandler(GameObject* o, bool drag) {
    for (; o; o = o->parent()) {
        for (const auto& cp : o->components()) {
            auto* e = dynamic_cast<UIElement*>(cp.get());
            if (!e || !e->enabled()) continue;
            if (drag ? e->HandlesDrag() : e->HandlesPress()) return e;
        }
        if (o->GetComponent<Canvas>()) break;
    }
    return nullptr;
}

// --- pointer and keyboard ---

void UISystem::BeginFrame(World& world) {
    EnsureScanned(world);
    time_ = world.time().unscaledTime();
    const Input& in = world.input();
    const Vec2 p = in.PointerPosition();
    consumed_ = false;

    // The order lets one frame hold a whole press: down, then movement, then release. Tracking
    // before EndPress means that a final jump past the threshold becomes a drag and not a click.
    if (in.PointerDown()) BeginPress(p);
    if (pressActive_) {
        consumed_ = true;
        TrackDrag(p);
        // A release the platform never reported (focus lost): end the press quietly.
        if (!in.PointerHeld() && !in.PointerUp()) CancelPress();
    }
    if (in.PointerUp()) EndPress(p);
    if (const Vec2 wheel = in.Wheel(); wheel.x != 0 || wheel.y != 0) Scroll(p, wheel);

    if (InputField* f = focused_.Get()) {
        if (!f->isActiveAndEnabled()) focused_.Reset();
        else if (f->ProcessTyping(in)) SetFocus(nullptr);
    }
}

// The wheel goes to the drag handler (a scroll view) under the pointer, if any.
void UISystem::Scroll(Vec2 point, Vec2 notches) {
    Raycast(point);
    if (hits_.empty()) return;
    // The wheel counts as used over any raycast target, even if nothing there scrolls.
    consumed_ = true;
    if (UIElement* handler = FindHandler(hits_[0].object, true)) handler->OnScroll(notches);
}

void UISystem::BeginPress(Vec2 point) {
    // A new press while one is still active closes the old one first, so its handlers get their
    // end calls.
    if (pressActive_) CancelPress();
    Raycast(point);
    // A press on empty space leaves pressActive_ false, so dragging onto a widget afterwards does
    // not start anything.
    if (hits_.empty()) {
        SetFocus(nullptr);
        return;
    }
    consumed_ = true;
    pressActive_ = true;
    dragging_ = false;
    pressStart_ = lastPointer_ = point;
    const Hit top = hits_[0];
    // Only the press handler depends on interactable. The drag handler is looked up regardless, so
    // a list can still be dragged by a disabled button inside it.
    UIElement* press = top.interactable ? FindHandler(top.object, false) : nullptr;
    pressHandler_ = press;
    dragHandler_ = FindHandler(top.object, true);
    // Sent at the press, before any movement, which is what stops a gliding scroll view.
    if (UIElement* drag = dragHandler_.Get()) drag->OnDragBegin();

    auto* field = dynamic_cast<InputField*>(press);
    if (field && !field->interactable) field = nullptr;
    // A press on anything but an interactable input field passes null here and so ends the current
    // edit.
    SetFocus(field);
    if (press) press->OnPointerDown();
}

void UISystem::TrackDrag(Vec2 point) {
    UIElement* drag = dragHandler_.Get();
    if (!drag || !drag->isActiveAndEnabled()) return;
    if (!dragging_) {
        const Vec2 d = point - pressStart_;
        if (std::sqrt(d.x * d.x + d.y * d.y) <= kDragThreshold) return;
        dragging_ = true;
        // The drag takes the press over: no click at the release.
        if (UIElement* press = pressHandler_.Get()) press->OnPointerUp();
        pressHandler_.Reset();
    }
    // lastPointer_ stays at the press point until the threshold is passed, so no movement is lost:
    // if steps of 3 and 9 pixels pass it only at the second, the first OnDrag receives 12.
    const Vec2 delta = point - lastPointer_;
    lastPointer_ = point;
    if (delta.x != 0 || delta.y != 0) drag->OnDrag(delta);
}

void UISystem::EndPress(Vec2 point) {
    // Done even without an active press, so that a release over the UI still counts as consumed.
    Raycast(point);
    if (!hits_.empty()) consumed_ = true;
    if (!pressActive_) return;
    UIElement* press = pressHandler_.Get();
    UIElement* over = nullptr;
    if (!hits_.empty() && hits_[0].interactable) over = FindHandler(hits_[0].object, false);
    // The press state is cleared before the callbacks run, so a callback that looks at the system
    // finds the press already over.
    pressActive_ = false;
    dragging_ = false;
    pressHandler_.Reset();
    if (UIElement* drag = dragHandler_.Get()) drag->OnDragEnd();
    dragHandler_.Reset();
    if (!press) return;
    press->OnPointerUp();
    // A release elsewhere still gets OnPointerUp, but no click. The handler is checked again
    // because OnPointerUp may have disabled it.
    if (over == press && press->isActiveAndEnabled()) press->OnPointerClick();
}

// Ends the press like EndPress but never clicks. The handlers are reset first, so calling it twice
// sends nothing more.
void UISystem::CancelPress() {
    UIElement* press = pressHandler_.Get();
    pressActive_ = false;
    dragging_ = false;
    pressHandler_.Reset();
    if (UIElement* drag = dragHandler_.Get()) drag->OnDragEnd();
    dragHandler_.Reset();
    if (press) press->OnPointerUp();
}

void UISystem::SetFocus(InputField* field) {
    InputField* old = focused_.Get();
    // Pressing the field that already has focus does not end its edit.
    if (old == field) return;
    // Stored before the callbacks, so an EndEdit listener that moves the focus starts from the new
    // field and does not end the old one again.
    focused_ = field;
    if (field) field->SetFocused(true);
    if (old) {
        old->SetFocused(false);
        old->EndEdit();
    }
}

// Unlike SetFocus(nullptr), this lets go of the field without calling EndEdit.
void UISystem::DropFocus(InputField& field) {
    if (focused_.Get() == &field) focused_.Reset();
    field.SetFocused(false);
}

// --- drawing ---

void UISystem::Render(World& world) {
    EnsureScanned(world);
    if (!backend_) return;
    time_ = world.time().unscaledTime();
    SyncCanvases();
    for (Canvas* c : canvases_) {
        const NodeState root = RootState(*c);
        if (c->clipToCanvas) backend_->PushClip(root.clip);
        DrawNode(c->gameObject(), root, true);
        if (c->clipToCanvas) backend_->PopClip();
    }
}

void UISystem::DrawNode(GameObject& o, const NodeState& parent, bool root) {
    const NodeParts parts = Inspect(o);
    if (parts.canvas && !root) return;  // a nested canvas is a root of its own
    NodeState s = parent;
    // Nested groups multiply: 0.5 inside 0.5 draws at 0.25.
    if (parts.group) s.alpha *= parts.group->alpha;
    bool pushed = false;
    if (root || parts.rect) {
        if (!root) s.placement = parts.rect->PlaceIn(parent.placement);
        const RectF screen = s.canvas->CanvasToScreen(s.placement.Drawn());
        // This test skips only the object's own drawing. Children may reach outside their parent,
        // so they are still visited below.
        if (s.alpha > 0 && screen.w > 0 && screen.h > 0 && Overlaps(screen, parent.clip)) {
            const float k = s.canvas->ScaleFactor();
            // A mirrored object has a negative scale, but sizes in pixels must stay positive:
            // factor 0.5 with scale -2 gives 1 pixel per unit.
            UIDrawArgs args{*backend_, screen, {k * std::abs(s.placement.scale.x), k * std::abs(s.placement.scale.y)},
                            s.alpha, time_};
            if (!parts.moreElements) {
                for (int i = 0; i < parts.elementCount; ++i) parts.elements[i]->Draw(args);
            } else {
                // The array was too short, so the components are walked again in the same order.
                for (const auto& cp : o.components()) {
                    auto* e = dynamic_cast<UIElement*>(cp.get());
                    if (e && e->enabled()) e->Draw(args);
                }
            }
        }
        if (parts.clips) {
            s.clip = Intersect(parent.clip, screen);
            // Pushed after the object has drawn itself, so its own clip limits only its
            // descendants, as in HitNode.
            backend_->PushClip(s.clip);
            pushed = true;
        }
    }
    // Alpha only multiplies and clips only shrink on the way down, so at zero the whole subtree
    // can be skipped.
    if (s.alpha > 0 && s.clip.w > 0 && s.clip.h > 0) {
        for (GameObject* child : o.children())
            if (child->activeSelf()) DrawNode(*child, s, false);
    }
    // Runs even when the children were skipped, so each push has its pop.
    if (pushed) backend_->PopClip();
}

} // namespace bulwark::engine
