/*
 * Writes value_, fixed at construction, to the Animator on each state entry.
 */
#include "scenes/SetAnimatorBool.h"

#include "engine/anim/Animator.h"

namespace bulwark {

void SetAnimatorBool::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
    animator.SetBool(parameterName, value_);
}

} // namespace bulwark
