/*
 * Sets the rotation afresh from the direction to the target each frame, dropping any x or y turn;
 * without a target the rotation is left alone.
 */
#include "behaviours/LookAtObject2D.h"

#include "behaviours/MotionMath.h"
#include "engine/GameObject.h"

#include <cmath>

namespace bulwark {

void LookAtObject2D::Update() {
    engine::GameObject* other = lookAtObject.Get();
    if (!other) return;
    const engine::Vec3 d = other->transform().position() - transform().position();
    // A target straight above gives atan2(1, 0), 90 degrees; one at the same x and y gives 0,
    // leaving just angleOffset.
    transform().SetRotation(motion::TurnAboutZ(std::atan2(d.y, d.x) * engine::kRadToDeg + angleOffset));
}

} // namespace bulwark
