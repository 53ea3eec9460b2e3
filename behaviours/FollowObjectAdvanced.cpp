#include "behaviours/FollowObjectAdvanced.h"

#include "behaviours/MotionMath.h"
#include "engine/World.h"

#include <cmath>

namespace bulwark {

namespace {

// The target coordinate on one axis: the follow point when the object lies beyond the
// margin on a side it may move toward, else where it is.
float FollowAxis(float own, float followPoint, bool canIncrease, float increaseMargin, bool canDecrease,
                 float decreaseMargin) {
    const float d = own - followPoint;
    if ((d < 0 && canIncrease && std::fabs(d) > increaseMargin) || (d > 0 && canDecrease && std::fabs(d) > decreaseMargin))
        return followPoint;
    return own;
}

} // namespace

void FollowObjectAdvanced::Awake() {
    if (useParentTransform) player = gameObject().parent();
}

void FollowObjectAdvanced::LateUpdate() {
    engine::GameObject* followed = player.Get();
    if (!followed) {
        // The flag alone would stay set after a deactivation ended the search.
        if (!searchingForPlayer || !IsRoutineRunning(search_)) {
            searchingForPlayer = true;
            search_ = StartRoutine(SearchForPlayer());
        }
        return;
    }
    if (!isFollowing) return;
    engine::Transform& t = transform();
    const engine::Vec3 own = t.position();
    const engine::Vec3 p = followed->transform().position();
    engine::Vec3 target;
    target.x = FollowAxis(own.x, p.x + xOffset, canMoveRight, marginDistanceXRight, canMoveLeft, marginDistanceXLeft);
    target.y = FollowAxis(own.y, p.y + yOffset, canMoveUp, marginDistanceYUp, canMoveDown, marginDistanceYDown);
    target.z = FollowAxis(own.z, p.z + zOffset, canMoveForward, marginDistanceZForward, canMoveBack, marginDistanceZBack);
    myCurrentTargetPosition = target;
    t.SetPosition(motion::Lerp(own, target, time().deltaTime() * followSpeed));
}

engine::Routine FollowObjectAdvanced::SearchForPlayer() {
    while (!player.Get()) {
        co_await engine::WaitForSeconds{kSearchInterval};
        player = world().FindWithTag("Player");
    }
    searchingForPlayer = false;
}

} // namespace bulwark
