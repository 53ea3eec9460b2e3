#pragma once
// A minimal 3D body: velocity integrated once per physics step (semi-implicit Euler), with
// the built-in gravity of PhysicsSystem3D when useGravity and the accelerations added
// since the last step. No rotation and no collision response; its colliders take part in
// BoxTrigger3D overlaps. A kinematic body is not integrated.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bulwark::engine {

class PhysicsSystem3D;

enum class ForceMode {
    Force,          // mass-dependent, over the next step
    Acceleration,   // mass-independent, over the next step
    Impulse,        // mass-dependent, at once
    VelocityChange, // mass-independent, at once
};

class Rigidbody3D : public Component {
public:
    float mass = 1.0f;
    bool useGravity = true;
    bool isKinematic = false;

    Vec3 velocity() const { return velocity_; }
    void SetVelocity(Vec3 v);
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem3D;
    PhysicsSystem3D* system_ = nullptr;
    Vec3 velocity_{0.0f};
    Vec3 acceleration_{0.0f}; // added for the next step
};

} // namespace bulwark::engine
