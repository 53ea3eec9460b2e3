/*
 * Clears the boolean named by parameterName on state entry, whatever the layer.
 */
#include "scenes/SetValueFalse.h"

#include "engine/anim/Animator.h"

namespace bulwark {

void SetValueFalse::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
    animator.SetBool(parameterName, false);
}

} // namespace bulwark
