/*
 * Start fixes both end scales, and Update moves the phase on and blends between them; largerScale
 * is not read again after Start.
 */
#include "behaviours/SizePingPong.h"

#include "behaviours/MotionMath.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace bulwark {

void SizePingPong::Start() {
    initialScale = transform().localScale().x;
    smallScale = engine::Vec3(initialScale);
    largeScale = engine::Vec3(largerScale);
    if (randomizeStartOffset) startOffset = world().presentation().Range(0.0f, 1.0f);
}

void SizePingPong::Update() {
    // At the default speed of 0.5, one trip out and back (2 units) takes 4 seconds.
    pingPongT += time().deltaTime() * speed;
    t = motion::PingPong(pingPongT + startOffset);
    transform().SetLocalScale(motion::Lerp(smallScale, largeScale, t));
}

} // namespace bulwark
