#include "behaviours/RandomStartRotation.h"

#include "behaviours/MotionMath.h"
#include "engine/Random.h"
#include "engine/Transform.h"

namespace bulwark {

void RandomStartRotation::Start() {
    transform().SetRotation(motion::TurnAboutZ(static_cast<float>(engine::Random::Range(0, 360))));
}

} // namespace bulwark
