/*
 * Keeps a component's settings in step with its live physics body. OnEnable and OnDisable register
 * with and leave the world's PhysicsSystem2D, and a non-null system_ is the sign that body_ may be
 * used. While it is null, setters only store their fields, velocity gathers in pendingVelocity_,
 * and position and rotation come from the Transform.
 */
#include "engine/physics/Rigidbody2D.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/PhysicsSystem2D.h"

#include <cmath>

namespace bulwark::engine {

void Rigidbody2D::OnEnable() { PhysicsSystem2D::Of(world()).BodyEnabled(*this); }

void Rigidbody2D::OnDisable() {
    if (system_) system_->BodyDisabled(*this);
}

void Rigidbody2D::ApplySettings() {
    if (!system_) return;
    PhysicsWorld2D& p = system_->physics();
    p.SetType(body_, ToBodyType(bodyType));
    // Written as a negated comparison so that NaN is caught too; mass <= 0 would let it through.
    // The replacement is stored in the field, so later reads see 1 as well.
    if (!useAutoMass && !(mass > 0.0f)) {
        Log::Error("Rigidbody2D on '" + gameObject().name() + "': mass must be positive; using 1");
        mass = 1.0f;
    }
    // Zero asks for the mass derived from the colliders, which is why an explicit mass must be
    // made positive first.
    p.SetMass(body_, useAutoMass ? 0.0f : mass);
    p.SetLinearDamping(body_, linearDrag);
    p.SetGravityScale(body_, gravityScale);
    p.SetFixedRotation(body_, freezeRotation);
    p.SetBullet(body_, collisionDetectionMode == CollisionDetectionMode2D::Continuous);
}

Vec2 Rigidbody2D::velocity() const { return system_ ? system_->physics().GetLinearVelocity(body_) : pendingVelocity_; }

void Rigidbody2D::SetVelocity(Vec2 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
        Log::Error("Rigidbody2D on '" + gameObject().name() + "': non-finite velocity ignored");
        return;
    }
    if (system_)
        system_->physics().SetLinearVelocity(body_, v);
    else
        pendingVelocity_ = v;
}

Vec2 Rigidbody2D::position() const {
    if (system_) return system_->physics().GetPosition(body_);
    const Vec3 p = transform().position();
    return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
    if (system_) return system_->physics().GetAngle(body_) * kRadToDeg;
    // Measures where the object's local x axis points in the xy plane. A quarter turn about z
    // gives (0, 1) and so 90; results lie between -180 and 180.
    const Vec3 r = transform().rotation() * Vec3(1, 0, 0);
    return std::atan2(r.y, r.x) * kRadToDeg;
}

// Kinematic and static bodies ignore forces. Without a body, an impulse of (4, 0) at mass 2 adds
// (2, 0) to the pending velocity.
void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
    if (bodyType != RigidbodyType2D::Dynamic) return;
    if (system_) {
        if (mode == ForceMode2D::Impulse)
            system_->physics().ApplyLinearImpulse(body_, force);
        else
            system_->physics().ApplyForce(body_, force);
        return;
    }
    // No body yet: an impulse still counts, a force has nothing to act over.
    if (mode == ForceMode2D::Impulse && mass > 0.0f && std::isfinite(force.x) && std::isfinite(force.y))
        pendingVelocity_ += force / mass;
}

void Rigidbody2D::SetIsKinematic(bool kinematic) {
    SetBodyType(kinematic ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    bodyType = type;
    ApplySettings();
}

void Rigidbody2D::SetMass(float m) {
    // A bad value is stored as given; ApplySettings corrects it only when there is a live body.
    mass = m;
    ApplySettings();
}

void Rigidbody2D::SetUseAutoMass(bool autoMass) {
    useAutoMass = autoMass;
    ApplySettings();
}

void Rigidbody2D::SetLinearDrag(float drag) {
    linearDrag = drag;
    if (system_) system_->physics().SetLinearDamping(body_, drag);
}

void Rigidbody2D::SetGravityScale(float scale) {
    gravityScale = scale;
    if (system_) system_->physics().SetGravityScale(body_, scale);
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
    freezeRotation = freeze;
    if (system_) system_->physics().SetFixedRotation(body_, freeze);
}

void Rigidbody2D::SetCollisionDetectionMode(CollisionDetectionMode2D mode) {
    collisionDetectionMode = mode;
    if (system_) system_->physics().SetBullet(body_, mode == CollisionDetectionMode2D::Continuous);
}

float Rigidbody2D::GetMass() const { return system_ ? system_->physics().GetMass(body_) : mass; }

} // namespace bulwark::engine
