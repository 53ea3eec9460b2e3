#pragma once
// State behaviour: entering its state sets the Animator's boolean parameterName to false.
#include "engine/anim/StateMachineBehaviour.h"

#include <string>
#include <utility>

namespace bulwark {

class SetValueFalse : public engine::StateMachineBehaviour {
public:
    std::string parameterName;  // setting

    SetValueFalse() = default;
    explicit SetValueFalse(std::string parameter) : parameterName(std::move(parameter)) {}

    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
};

} // namespace bulwark
