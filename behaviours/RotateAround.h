#pragma once
// Turns its object continuously by direction x speed x frame time x 60 (Euler angles):
// `speed` is in degrees per frame at 60 frames per second.
#include "behaviours/EulerTurner.h"

namespace bulwark {

class RotateAround : public EulerTurner {
public:
    float speed = 5;

    void Update() override;
};

} // namespace bulwark
