/*
 * Draws a direction at start if asked, and applies Euler turns either to the local rotation or to
 * a world rotation carried along in lastRotation.
 */
#include "behaviours/EulerTurner.h"

#include "behaviours/MotionMath.h"
#include "behaviours/RandomVector.h"
#include "engine/World.h"

namespace bulwark {

void EulerTurner::Start() {
    if (randomizeDirection) direction = RandomVector(world().presentation(), minDirection, maxDirection);
}

void EulerTurner::Turn(engine::Vec3 eulerDegrees) {
    engine::Transform& t = transform();
    if (!ignoreParentRotation) {
        t.SetLocalRotation(motion::TurnInOwnAxes(t.localRotation(), eulerDegrees));
        return;
    }
    const bool none = lastRotation == engine::Quat(0, 0, 0, 0);
    lastRotation = motion::TurnInWorldAxes(none ? t.rotation() : lastRotation, eulerDegrees);
    // Writing the carried rotation discards whatever the parent's turning added since the last
    // call.
    t.SetRotation(lastRotation);
}

} // namespace bulwark
