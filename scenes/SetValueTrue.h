#pragma once
// State behaviour: entering its state sets the Animator's boolean parameterName to true.
#include "scenes/SetAnimatorBool.h"

#include <string>
#include <utility>

namespace bulwark {

class SetValueTrue final : public SetAnimatorBool {
public:
    SetValueTrue() : SetAnimatorBool(true, {}) {}
    explicit SetValueTrue(std::string parameter) : SetAnimatorBool(true, std::move(parameter)) {}
};

} // namespace bulwark
