/*
 * Replaces the rotation once in Start; the float bounds select a continuous draw, so the angle is
 * not limited to whole degrees.
 */
#include "behaviours/RandomStartRotationDimension.h"

#include "behaviours/MotionMath.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace bulwark {

void RandomStartRotationDimension::Start() {
    transform().SetRotation(motion::TurnAboutZ(world().presentation().Range(minZRotation, maxZRotation)));
}

} // namespace bulwark
