#include "behaviours/RandomStartRotationDimension.h"

#include "behaviours/MotionMath.h"
#include "engine/Random.h"
#include "engine/Transform.h"

namespace bulwark {

void RandomStartRotationDimension::Start() {
    transform().SetRotation(motion::TurnAboutZ(engine::Random::Range(minZRotation, maxZRotation)));
}

} // namespace bulwark
