#pragma once
// State behaviour: entering its state sets the Animator's boolean parameterName to the
// value the kind stands for (SetValueTrue, SetValueFalse).
#include "engine/anim/StateMachineBehaviour.h"

#include <string>
#include <utility>

namespace bulwark {

class SetAnimatorBool : public engine::StateMachineBehaviour {
public:
    std::string parameterName;  // setting

    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;

protected:
    SetAnimatorBool(bool value, std::string parameter) : parameterName(std::move(parameter)), value_(value) {}

private:
    bool value_;
};

} // namespace bulwark
