/*
 * Counts frame time down and makes one whole turn whenever the count runs out.
 */
#include "behaviours/RotateAroundInSteps.h"

#include "engine/Time.h"

namespace bulwark {

void RotateAroundInSteps::Start() {
    // Without this the first step would wait for the field's initial 1 s instead of stepTime.
    timeLeft = stepTime;
    // This override hides the base Start, so it has to be called explicitly.
    EulerTurner::Start();
}

void RotateAroundInSteps::Update() {
    timeLeft -= time().deltaTime();
    if (timeLeft > 0) return;
    timeLeft = stepTime;
    Turn(direction * angle);
}

} // namespace bulwark
