#pragma once
// State behaviour: entering its state sets the Animator's boolean parameterName to true.
#include "engine/anim/StateMachineBehaviour.h"

#include <string>
#include <utility>

namespace bulwark {

class SetValueTrue : public engine::StateMachineBehaviour {
public:
    std::string parameterName;  // setting

    SetValueTrue() = default;
    explicit SetValueTrue(std::string parameter) : parameterName(std::move(parameter)) {}

    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
};

} // namespace bulwark
