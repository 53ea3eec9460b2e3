/*
 * Start launches a routine that waits, then disables the Animator; looking it up after the wait
 * tolerates an object without one.
 */
#include "scenes/WaitAndDisableAnimator.h"

#include "engine/GameObject.h"
#include "engine/anim/Animator.h"

namespace bulwark {

void WaitAndDisableAnimator::Start() { StartRoutine(WaitAndDisable()); }

engine::Routine WaitAndDisableAnimator::WaitAndDisable() {
    co_await engine::WaitForSeconds{secondsToWait};
    if (auto* anim = GetComponent<engine::Animator>()) anim->SetEnabled(false);
}

} // namespace bulwark
