#pragma once
// Scales its object back and forth between its start scale (the x of it, uniformly)
// and largerScale, an absolute uniform scale rather than a factor: t runs 0-1-0 over
// every 2 units of pingPongT + startOffset, pingPongT growing by frame time x speed.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bulwark {

class SizePingPong : public engine::Component {
public:
    float largerScale = 1.2f;
    float speed = 0.5f;
    float startOffset = 0;
    bool randomizeStartOffset = false;
    // runtime
    float initialScale = 1;
    engine::Vec3 smallScale{1, 1, 1}, largeScale{1, 1, 1};
    float pingPongT = 0, t = 0;

    void Start() override;
    void Update() override;
};

} // namespace bulwark
