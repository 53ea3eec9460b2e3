/*
 * Replaces the rotation once in Start; the integer bounds give whole degrees, and 360 is left out
 * as it equals 0.
 */
#include "behaviours/RandomStartRotation.h"

#include "behaviours/MotionMath.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace bulwark {

void RandomStartRotation::Start() {
    transform().SetRotation(motion::TurnAboutZ(static_cast<float>(world().presentation().Range(0, 360))));
}

} // namespace bulwark
