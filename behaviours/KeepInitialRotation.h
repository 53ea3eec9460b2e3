#pragma once
// Sets its object's rotation back every frame to the one it had at start.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bulwark {

class KeepInitialRotation : public engine::Component {
public:
    // runtime
    engine::Quat initialRotation{1, 0, 0, 0};

    void Start() override { initialRotation = transform().rotation(); }
    void Update() override { transform().SetRotation(initialRotation); }
};

} // namespace bulwark
