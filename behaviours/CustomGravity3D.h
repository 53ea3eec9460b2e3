#pragma once
// Replaces the built-in gravity of its object's 3D body by its own: every physics step
// an acceleration of globalGravity x gravityScale along world y, whatever the mass.
// globalGravity is one value for all instances: changing it changes them all.
#include "engine/Component.h"
#include "engine/Object.h"

namespace bulwark {

namespace engine {
class Rigidbody3D;
}

class CustomGravity3D : public engine::Component {
public:
    static inline float globalGravity = -9.81f;

    float gravityScale = 1;

    void OnEnable() override;
    void FixedUpdate() override;

private:
    engine::Ref<engine::Rigidbody3D> body_;
};

} // namespace bulwark
