#pragma once
// Moves its object toward target's position at `speed` units per second, stopping on it.
#include "engine/Component.h"
#include "engine/Object.h"

namespace bulwark {

class MoveToTarget : public engine::Component {
public:
    engine::Ref<engine::GameObject> target;
    float speed = 0;

    void Update() override;
};

} // namespace bulwark
