/*
 * Raises the boolean named by parameterName on state entry, whatever the layer.
 */
#include "scenes/SetValueTrue.h"

#include "engine/anim/Animator.h"

namespace bulwark {

void SetValueTrue::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
    animator.SetBool(parameterName, true);
}

} // namespace bulwark
