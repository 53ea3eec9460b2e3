#pragma once
// State behaviour: entering its state sets the Animator's boolean parameterName to false.
#include "scenes/SetAnimatorBool.h"

#include <string>
#include <utility>

namespace bulwark {

class SetValueFalse final : public SetAnimatorBool {
public:
    SetValueFalse() : SetAnimatorBool(false, {}) {}
    explicit SetValueFalse(std::string parameter) : SetAnimatorBool(false, std::move(parameter)) {}
};

} // namespace bulwark
