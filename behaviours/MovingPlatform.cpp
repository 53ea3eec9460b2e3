/*
 * Computes the position each frame from initialPosition, scene time and the temporary offset, not
 * from the previous position, so the swing does not drift and moving the platform for good means
 * changing initialPosition.
 */
#include "behaviours/MovingPlatform.h"

#include "behaviours/MotionMath.h"
#include "engine/Time.h"
#include "engine/World.h"

#include <cmath>

namespace bulwark {

void MovingPlatform::AddTemporaryOffset(float xOffset, float yOffset, float zOffset) {
    temporaryOffset += engine::Vec3(xOffset, yOffset, zOffset);
    tempOffsetT = 0;
}

void MovingPlatform::Start() {
    initialPosition = currentPosition = transform().position();
    // The sine reads this as radians, so at the default distance the draw of 0 to 60 spans several
    // cycles and scatters the phases.
    if (randomizeStartOffset) startOffset = world().presentation().Range(0.0f, 2.0f * distance);
}

void MovingPlatform::Update() {
    if (tempOffsetT < 1) {
        tempOffsetT += time().deltaTime() * temporaryOffsetReductionSpeed;
        // The result is stored back, so the shrinking compounds and runs faster than a straight
        // fade; once tempOffsetT reaches 1, Lerp's clamp makes the offset exactly zero.
        temporaryOffset = motion::Lerp(temporaryOffset, engine::Vec3(0), tempOffsetT);
    }
    const float s = std::sin(startOffset + time().time() * speed);
    const float d = distance * (0.5f + 0.5f * s);
    engine::Vec3 swing = initialPosition;
    (movingVertically ? swing.y : swing.x) += d;
    currentPosition = swing + temporaryOffset;
    transform().SetPosition(currentPosition);
}

} // namespace bulwark
