#pragma once
// Copies the main camera's rotation (taken at start) to its object every frame, so it
// faces the camera plane.
#include "engine/Component.h"
#include "engine/Object.h"

namespace bulwark {

class RotateTowardsCamera : public engine::Component {
public:
    // runtime
    engine::Ref<engine::GameObject> cameraTransform;

    void Start() override;
    void Update() override;
};

} // namespace bulwark
