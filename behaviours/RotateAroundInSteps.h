#pragma once
// Turns its object by direction x angle (Euler angles) once every stepTime seconds of
// scaled time; leftover time is not carried over, so with stepTime 0.25 and frames of
// 0.0625 s it turns on every fourth frame.
#include "behaviours/EulerTurner.h"

namespace bulwark {

class RotateAroundInSteps : public EulerTurner {
public:
    float angle = 30;
    float stepTime = 0.25f;
    // runtime
    float timeLeft = 1;

    void Start() override;
    void Update() override;
};

} // namespace bulwark
