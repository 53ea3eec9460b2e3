#pragma once
// Draws the canvases and routes the pointer and keyboard to their widgets.
//
// Each frame, in BeginFrame (before physics and Update): the pointer is hit-tested and
// dispatched - a press on a widget goes to its press handler (Button, InputField) and
// may start a drag of an enclosing ScrollView; a release over the same handler clicks
// it; typing goes to the focused InputField. In Render (after the world renderer, in
// the order the systems were added) every canvas is drawn through the RenderBackend
// in ascending sortingOrder, each tree parents before children, siblings in order,
// components of one object in the order they were added. The system never begins or
// ends the backend's frame. Without a backend (tests, no display) layout, hit-testing
// and dispatch still work against SetScreenSize (default 1080 x 1920).
//
// Pointer-over-UI: RaycastAll lists every raycast target under a window point, topmost
// first. PointerConsumed() is true for the whole frame when a press or release landed
// on a widget in this frame, and in every frame while a press that began on a widget
// is held (its release frame included). IsPointerOverUI is true when PointerConsumed()
// is, whatever the point, or when a hit object is on kUILayer - so a tap on a button
// that hides itself in its onClick still counts as over the UI for the rest of that
// frame, and game code reading it in Update is never told "not over UI" by mistake.
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/WorldSystem.h"

#include <cstdint>
#include <vector>

namespace bulwark::engine {

class Canvas;
class CanvasGroup;
class GameObject;
class InputField;
class RenderBackend;
class RectTransform;
class UIElement;
struct UIPlacement;

class UISystem : public WorldSystem {
public:
    // Pointer travel, in window pixels, after which a press becomes a drag.
    static constexpr float kDragThreshold = 10.0f;

    explicit UISystem(RenderBackend* backend = nullptr);
    ~UISystem() override;

    void SetBackend(RenderBackend* backend) { backend_ = backend; }
    RenderBackend* backend() const { return backend_; }
    // The output size used without a backend; with one, its Size() wins each frame.
    void SetScreenSize(IVec2 size);
    IVec2 ScreenSize() const { return screen_; }

    void RaycastAll(Vec2 screenPoint, std::vector<GameObject*>& hits);
    bool IsPointerOverUI(Vec2 screenPoint);
    bool PointerConsumed() const { return consumed_; }

    InputField* focusedField() const { return focused_.Get(); }
    // Moves the keyboard focus; the field losing it gets its onEndEdit.
    void SetFocus(InputField* field);
    // The field goes away: drop the focus without onEndEdit.
    void DropFocus(InputField& field);
    // For the platform (on-screen keyboards, IME): an input field has the focus.
    bool TextInputActive() const { return focused_.Get() != nullptr; }

    // Canvases register themselves while enabled.
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    std::uint64_t NextCanvasSerial() { return ++canvasSerial_; }

    void BeginFrame(World& world) override;
    void Render(World& world) override;
    void OnComponentDestroyed(Component& component) override;

private:
    struct Hit {
        GameObject* object;
        bool interactable;
    };
    struct NodeState;

    void EnsureScanned(World& world);
    void SyncCanvases();
    void Raycast(Vec2 point);
    void HitNode(GameObject& object, const NodeState& parent, Vec2 point, bool root);
    void DrawNode(GameObject& object, const NodeState& parent, bool root);
    NodeState RootState(const Canvas& canvas) const;
    static UIElement* FindHandler(GameObject* object, bool drag);

    void BeginPress(Vec2 point);
    void Scroll(Vec2 point, Vec2 notches);
    void TrackDrag(Vec2 point);
    void EndPress(Vec2 point);
    void CancelPress();

    RenderBackend* backend_;
    IVec2 screen_{1080, 1920};
    std::vector<Canvas*> canvases_;
    std::vector<Hit> hits_;
    std::uint64_t canvasSerial_ = 0;
    bool scanned_ = false;
    float time_ = 0;

    bool consumed_ = false;
    bool pressActive_ = false;
    bool dragging_ = false;
    Vec2 pressStart_{0, 0};
    Vec2 lastPointer_{0, 0};
    Ref<UIElement> pressHandler_;
    Ref<UIElement> dragHandler_;
    Ref<InputField> focused_;
};

} // namespace bulwark::engine
