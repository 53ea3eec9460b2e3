/*
 * Slides a panel by recomputing its anchored position in each Update from positionT, the two end
 * places and the current size. MoveIn and MoveOut only reset that shared state, so a call in
 * mid-slide restarts from the new start place.
 */
#include "scenes/MenuPanelFlyIn.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/ui/RectTransform.h"
#include "scenes/AnimationManager.h"

#include <algorithm>

namespace bulwark {

using engine::Vec2;

Vec2 MenuPanelFlyIn::Offset(Position position, Vec2 size) {
    switch (position) {
    case Position::Up: return {0, size.y};
    case Position::Down: return {0, -size.y};
    case Position::Left: return {-size.x, 0};
    case Position::Right: return {size.x, 0};
    case Position::Center: break;
    }
    return {0, 0};
}

float MenuPanelFlyIn::Ease(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// taken_ makes the lookup and its warning happen on the first enable only.
void MenuPanelFlyIn::OnEnable() {
    if (taken_) return;
    taken_ = true;
    rectTransform = GetComponent<engine::RectTransform>();
    if (!rectTransform)
        engine::Log::Warning("MenuPanelFlyIn on '" + gameObject().name() + "': no RectTransform; the panel cannot move");
}

void MenuPanelFlyIn::Update() {
    engine::RectTransform* rect = rectTransform.Get();
    if (!rect) return;
    // The last step may carry positionT past 1; Ease clamps it, so the panel stops exactly at the
    // target.
    if (doAnimate && positionT < 1.0f)
        positionT += (useUnscaledTime ? time().unscaledDeltaTime() : time().deltaTime()) * speed;
    const Vec2 size = rect->size();
    const Vec2 a = Offset(startPosition, size);
    const Vec2 b = Offset(targetPosition, size);
    // From Left with width 400 and positionT 0.25, Ease gives 0.15625 and x is -400 + 400 *
    // 0.15625 = -337.5.
    rect->SetAnchoredPosition(a + (b - a) * Ease(positionT));
}

void MenuPanelFlyIn::MoveIn(Position fromPosition) {
    positionT = 0;
    startPosition = fromPosition;
    targetPosition = Position::Center;
    if (auto* anim = GetComponent<AnimationManager>()) anim->OpenPanel();
    // Emitted last, so a listener that starts another movement is not overwritten here.
    methodsOnMoveIn.Emit();
}

void MenuPanelFlyIn::MoveOut(Position toPosition) {
    positionT = 0;
    startPosition = Position::Center;
    targetPosition = toPosition;
    if (auto* anim = GetComponent<AnimationManager>()) anim->ClosePanel();
    methodsOnMoveOut.Emit();
}

} // namespace bulwark
