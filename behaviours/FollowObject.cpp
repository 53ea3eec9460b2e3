/*
 * Compares the object with its follow point on each axis, chooses a target and leaves the move to
 * motion::Step, so the approach slows as the gap closes.
 */
#include "behaviours/FollowObject.h"

#include "behaviours/MotionMath.h"
#include "engine/World.h"

#include <cmath>

namespace bulwark {

void FollowObject::Start() {
    if (!objectToFollow) objectToFollow = world().FindWithTag("Player");
}

void FollowObject::Update() {
    if (!isFollowing) return;
    // Tried again each frame, so a "Player" that appears after Start is still found.
    if (!objectToFollow) objectToFollow = world().FindWithTag("Player");
    engine::GameObject* followed = objectToFollow.Get();
    if (!followed) return;
    engine::Transform& t = transform();
    const engine::Vec3 own = t.position();
    const engine::Vec3 p = followed->transform().position();
    const float ax = std::fabs(own.x - p.x - xOffset), ay = std::fabs(own.y - p.y - yOffset);
    engine::Vec3 target = own;
    if (ax > marginDistanceX) target.x = p.x + xOffset;
    if (ay > marginDistanceY) target.y = p.y + yOffset;
    myCurrentTargetPosition = target;
    // The cap is a share of the remaining way: at 0.02 s and followSpeed 10 it is 0.2, so 5 units
    // left give a move of 1. A share of 1 or more lands on the target, not past it.
    if (ax > marginDistanceX || ay > marginDistanceY)
        t.SetPosition(motion::Step(own, target, glm::length(target - own) * time().deltaTime() * followSpeed));
}

} // namespace bulwark
