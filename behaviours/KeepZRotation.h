#pragma once
// Holds its object's z Euler angle at what it was at start; x and y may still turn.
#include "engine/Component.h"

namespace bulwark {

class KeepZRotation : public engine::Component {
public:
    // runtime, degrees
    float initialZRotation = 0;

    void Start() override;
    void Update() override;
};

} // namespace bulwark
