#pragma once
// Follows objectToFollow (an object tagged "Player" when none is set) in x and y: an
// axis whose distance from the follow point (followed + offset) is beyond its margin
// gets the follow point as its target, and while either axis is beyond, the object
// covers frame time x followSpeed of the way each frame. Inside both margins it stays
// exactly where it is.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace bulwark {

class FollowObject : public engine::Component {
public:
    engine::Ref<engine::GameObject> objectToFollow;
    float marginDistanceX = 1, marginDistanceY = 0.3f;
    float xOffset = 4, yOffset = 4;
    float followSpeed = 10;
    bool isFollowing = true;
    // runtime
    engine::Vec3 myCurrentTargetPosition{0, 0, 0};

    void Start() override;
    void Update() override;
};

} // namespace bulwark
