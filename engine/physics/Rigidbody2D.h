#pragma once
// A 2D physics body for its object. The body exists while the component is enabled on an
// active object; colliders on the object and its children attach to it.
//
// Settings are read when the body is created (OnEnable); change them later through the
// setters. After every physics step a dynamic or kinematic body writes its position (and
// rotation about z, unless frozen) to the object's Transform; when code moves the object
// (or a parent) between steps, the body jumps there before the next step.
// Velocity set before the body exists is kept and applied when it is created.
#include "engine/Component.h"
#include "engine/physics/PhysicsWorld2D.h"

namespace bulwark::engine {

class PhysicsSystem2D;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

constexpr BodyType ToBodyType(RigidbodyType2D t) {
    switch (t) {
    case RigidbodyType2D::Kinematic: return BodyType::Kinematic;
    case RigidbodyType2D::Static: return BodyType::Static;
    case RigidbodyType2D::Dynamic: break;
    }
    return BodyType::Dynamic;
}
enum class ForceMode2D {
    Force,   // newtons, applied over the next step
    Impulse, // instantaneous change of momentum
};
enum class CollisionDetectionMode2D { Discrete, Continuous };

class Rigidbody2D : public Component {
public:
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    float mass = 1.0f;
    bool useAutoMass = false; // true: mass from the colliders' densities
    float linearDrag = 0.0f;
    float gravityScale = 1.0f;
    bool freezeRotation = false;
    // Continuous also sweeps against other moving bodies (static ones always are).
    CollisionDetectionMode2D collisionDetectionMode = CollisionDetectionMode2D::Discrete;

    Vec2 velocity() const;
    void SetVelocity(Vec2 velocity);
    Vec2 position() const;
    float rotation() const; // degrees about z
    void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);

    bool isKinematic() const { return bodyType == RigidbodyType2D::Kinematic; }
    void SetIsKinematic(bool kinematic);
    void SetBodyType(RigidbodyType2D type);
    void SetMass(float mass);
    void SetUseAutoMass(bool autoMass);
    void SetLinearDrag(float drag);
    void SetGravityScale(float scale);
    void SetFreezeRotation(bool freeze);
    void SetCollisionDetectionMode(CollisionDetectionMode2D mode);

    // The mass in use (from the colliders when useAutoMass).
    float GetMass() const;
    BodyId bodyId() const { return body_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem2D;
    void ApplySettings();

    PhysicsSystem2D* system_ = nullptr;
    BodyId body_;
    Vec2 pendingVelocity_{0.0f};
    std::uint64_t stamp_ = 0; // transform stamp after the last write-back
    float writtenAngle_ = 0.0f;
};

} // namespace bulwark::engine
