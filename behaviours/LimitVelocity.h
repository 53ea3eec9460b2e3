#pragma once
// Caps the speed of its object's 2D physics body at maxVelocityMagnitude, keeping the
// direction; checked every frame, not every physics step. Slower bodies are untouched.
#include "engine/Component.h"
#include "engine/Object.h"

namespace bulwark {

namespace engine {
class Rigidbody2D;
}

class LimitVelocity : public engine::Component {
public:
    float maxVelocityMagnitude = 5;

    void Start() override;
    void Update() override;

private:
    engine::Ref<engine::Rigidbody2D> body_;
};

} // namespace bulwark
