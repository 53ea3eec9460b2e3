/*
 * Registers a 3D body with its world's PhysicsSystem3D and collects the input for its motion.
 * AddForce gathers lasting pushes in acceleration_ and applies instant ones straight to velocity_;
 * nothing here moves the object.
 */
#include "engine/physics/Rigidbody3D.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/PhysicsSystem3D.h"

#include <cmath>

namespace bulwark::engine {

namespace {
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

void Rigidbody3D::OnEnable() { PhysicsSystem3D::Of(world()).Add(*this); }

void Rigidbody3D::OnDisable() {
    if (system_) system_->Remove(*this);
}

void Rigidbody3D::SetVelocity(Vec3 v) {
    if (!Finite(v)) {
        Log::Error("Rigidbody3D on '" + gameObject().name() + "': non-finite velocity ignored");
        return;
    }
    velocity_ = v;
}

void Rigidbody3D::AddForce(Vec3 force, ForceMode mode) {
    // NaN must be stopped here, because both targets are running sums and would stay NaN after one
    // bad addition.
    if (!Finite(force)) {
        Log::Error("Rigidbody3D on '" + gameObject().name() + "': non-finite force ignored");
        return;
    }
    // A zero, negative or NaN mass counts as 1. At mass 2, a Force of (6, 0, 0) adds 3 to the x
    // acceleration.
    const float invMass = mass > 0.0f ? 1.0f / mass : 1.0f;
    switch (mode) {
    case ForceMode::Force: acceleration_ += force * invMass; break;
    case ForceMode::Acceleration: acceleration_ += force; break;
    case ForceMode::Impulse: velocity_ += force * invMass; break;
    case ForceMode::VelocityChange: velocity_ += force; break;
    }
}

} // namespace bulwark::engine
