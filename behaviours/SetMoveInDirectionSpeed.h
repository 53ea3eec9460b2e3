#pragma once
// At start gives every MoveInDirection on an object tagged gameObjectTag, active or
// not, the speed newSpeed.
#include "engine/Component.h"

#include <string>

namespace bulwark {

class SetMoveInDirectionSpeed : public engine::Component {
public:
    float newSpeed = 14;
    std::string gameObjectTag = "Player";

    void Start() override;
};

} // namespace bulwark
