/*
 * Scales each turn by frame time, so speed 5 along a direction of 1 is 300 degrees per second at
 * any frame rate.
 */
#include "behaviours/RotateAround.h"

#include "engine/Time.h"

namespace bulwark {

void RotateAround::Update() { Turn(direction * speed * time().deltaTime() * 60.0f); }

} // namespace bulwark
