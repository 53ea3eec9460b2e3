#pragma once
// Carries its object around objectToOrbit, about the world z axis through that
// object's position, at `speed` degrees per second, keeping the rotation it started
// with (it orbits without spinning).
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace bulwark {

class OrbitAroundObject : public engine::Component {
public:
    engine::Ref<engine::GameObject> objectToOrbit;
    float speed = 15;
    // runtime
    engine::Quat initialRotation{1, 0, 0, 0};

    void Start() override;
    void Update() override;
};

} // namespace bulwark
