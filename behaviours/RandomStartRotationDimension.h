#pragma once
// At start turns its object about z by an angle drawn from minZRotation to maxZRotation
// (both ends possible); the x and y angles become 0.
#include "engine/Component.h"

namespace bulwark {

class RandomStartRotationDimension : public engine::Component {
public:
    float minZRotation = -30, maxZRotation = 30;

    void Start() override;
};

} // namespace bulwark
