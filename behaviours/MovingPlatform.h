#pragma once
// Swings its object between its start position and `distance` above it (or to the
// right when not movingVertically): d = distance x (0.5 + 0.5 sin(startOffset + scene
// time x speed)), radians. A temporary offset rides on top and decays to zero: each
// frame tempOffsetT grows by frame time x temporaryOffsetReductionSpeed and the offset
// becomes lerp(offset, 0, tempOffsetT), until tempOffsetT reaches 1.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bulwark {

class MovingPlatform : public engine::Component {
public:
    bool movingVertically = true;
    float speed = 4;
    float distance = 30;
    float startOffset = 0;
    bool randomizeStartOffset = true;
    engine::Vec3 temporaryOffset{0, 0, 0};
    float temporaryOffsetReductionSpeed = 0.7f;
    // runtime
    engine::Vec3 initialPosition{0, 0, 0};
    engine::Vec3 currentPosition{0, 0, 0};
    float tempOffsetT = 0;

    // Adds to what is left of the offset and starts its decay again from there.
    void AddTemporaryOffset(float xOffset, float yOffset, float zOffset);
    void AddToInitialPosition(engine::Vec3 offsetVec) { initialPosition += offsetVec; }
    void SetInitialPosition(engine::Vec3 initPosition) { initialPosition = initPosition; }

    void Start() override;
    void Update() override;
};

} // namespace bulwark
