#pragma once
// Keeps its object at the x and y offsets from targetTransform that it had at start,
// on the axes it may follow; z stays.
#include "engine/Component.h"
#include "engine/Object.h"

namespace bulwark {

class MoveWithObject : public engine::Component {
public:
    engine::Ref<engine::GameObject> targetTransform;
    bool canMoveHorizontally = true, canMoveVertically = true;
    bool isFollowing = true;
    // runtime, measured at start
    float xOffset = 0, yOffset = 0;

    void Start() override;
    void Update() override;
};

} // namespace bulwark
