/*
 * Moves first and lets the boost decay afterwards, so a new boost counts in full for one frame.
 */
#include "behaviours/MoveInDirection.h"

#include "engine/Time.h"

#include <algorithm>

namespace bulwark {

void MoveInDirection::Update() {
    const float dt = time().deltaTime();
    const engine::Vec3 v = direction * (speed + temporarySpeedBoost) * dt;
    engine::Transform& t = transform();
    t.Translate(useWorldCoordinates ? v : t.rotation() * v);
    // Clamped so that the last reduction cannot make the boost negative: a boost of 1 at the
    // default 2 per second lasts 0.5 s.
    if (temporarySpeedBoost > 0) temporarySpeedBoost = std::max(temporarySpeedBoost - dt * speedBoostReduction, 0.0f);
}

} // namespace bulwark
