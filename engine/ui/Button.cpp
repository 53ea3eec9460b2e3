/*
 * Turns presses and state changes into a tint on the target graphic and a click signal. Methods
 * that change the state end in ApplyTint, which picks the tint afresh from the current fields.
 */
#include "engine/ui/Button.h"

#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"

namespace bulwark::engine {

void Button::Awake() {
    if (!target_) target_ = GetComponent<Graphic>();
    ApplyTint();
}

void Button::OnDisable() {
    // A press must not survive deactivation, or the button would come back looking held.
    pressed_ = false;
    ApplyTint();
}

void Button::SetInteractable(bool interactable) {
    if (interactable == interactable_) return;
    interactable_ = interactable;
    if (!interactable_) pressed_ = false;
    ApplyTint();
}

void Button::SetTargetGraphic(Graphic* graphic) {
    // The old graphic would otherwise keep its pressed or disabled tint, since later calls reach
    // the new target only.
    if (Graphic* old = target_.Get()) old->SetStateTint({1, 1, 1, 1});
    target_ = graphic;
    ApplyTint();
}

void Button::Click() {
    if (!interactable_ || !isActiveAndEnabled()) return;
    onClick.Emit();
}

void Button::OnPointerDown() {
    if (!interactable_) return;
    pressed_ = true;
    ApplyTint();
}

void Button::OnPointerUp() {
    pressed_ = false;
    ApplyTint();
}

void Button::ApplyTint() {
    Graphic* g = target_.Get();
    if (!g) return;
    if (!interactable_) g->SetStateTint(disabledTint);
    else if (pressed_) g->SetStateTint(pressedTint);
    else g->SetStateTint({1, 1, 1, 1});
}

} // namespace bulwark::engine
