#pragma once
// Moves its object every frame by direction x (speed + temporarySpeedBoost) x frame
// time, in world axes or its own. A positive boost decays by speedBoostReduction per
// second down to 0; a negative boost stays as it is.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bulwark {

class MoveInDirection : public engine::Component {
public:
    engine::Vec3 direction{0, 0, 0};  // not normalized: its length scales the speed
    float speed = 0;
    float temporarySpeedBoost = 0;
    float speedBoostReduction = 2;
    bool useWorldCoordinates = false;

    void AddTemporarySpeedBoost(float value) { temporarySpeedBoost += value; }

    void Update() override;
};

} // namespace bulwark
