#pragma once
// Follows `player` (or its own parent with useParentTransform) after all per-frame
// work: per axis, the target moves to the follow point (player + offset) only when the
// object lies beyond that side's margin (strictly) and may move that way (+y up, -y
// down, -x left, +x right, +z forward, -z back); the object then covers
// frame time x followSpeed of the way to the target.
//
// Without a player it looks for an object tagged "Player" every 0.1 s of scaled time,
// one search at a time, the first look after the first wait. A search that ended with
// the object's deactivation is started again once the object is back, so a follower
// switched off while looking does not stay without its player for good.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace bulwark {

class FollowObjectAdvanced : public engine::Component {
public:
    static constexpr float kSearchInterval = 0.1f;

    engine::Ref<engine::GameObject> player;
    bool useParentTransform = false;
    float marginDistanceXLeft = 0, marginDistanceXRight = 0;
    float marginDistanceYUp = 0, marginDistanceYDown = 0;
    float marginDistanceZForward = 0, marginDistanceZBack = 0;
    float xOffset = 4, yOffset = 4, zOffset = 4;
    bool canMoveUp = true, canMoveDown = true, canMoveLeft = true, canMoveRight = true;
    bool canMoveForward = true, canMoveBack = true;
    float followSpeed = 10;
    bool isFollowing = true;
    // runtime
    bool searchingForPlayer = false;
    engine::Vec3 myCurrentTargetPosition{0, 0, 0};

    void Awake() override;
    void LateUpdate() override;

private:
    engine::Routine SearchForPlayer();

    engine::RoutineHandle search_;
};

} // namespace bulwark
