#pragma once
// A pressable UI element. onClick runs when a press that began on the button is
// released over it (not when a drag of an enclosing scroll view took the press over).
// While pressed its target graphic (unless set, the first graphic on the same object at Awake)
// is tinted by pressedTint; while not interactable by disabledTint, and presses on it
// are swallowed without a click. The tint multiplies the graphic's colour and is set
// on every state change.
#include "engine/Object.h"
#include "engine/Signal.h"
#include "engine/ui/UIElement.h"

namespace bulwark::engine {

class Graphic;

class Button : public UIElement {
public:
    Signal<Button> onClick;
    Color pressedTint{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};

    bool interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    Graphic* targetGraphic() const { return target_.Get(); }
    void SetTargetGraphic(Graphic* graphic);
    bool IsPressed() const { return pressed_; }
    // Runs onClick as a completed tap would, when interactable and active.
    void Click();

    bool IsRaycastTarget() const override { return true; }
    bool HandlesPress() const override { return true; }
    void OnPointerDown() override;
    void OnPointerUp() override;
    void OnPointerClick() override { Click(); }

    void Awake() override;
    void OnDisable() override;

private:
    void ApplyTint();
    Ref<Graphic> target_;
    bool interactable_ = true;
    bool pressed_ = false;
};

} // namespace bulwark::engine
