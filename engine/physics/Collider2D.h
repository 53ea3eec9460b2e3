#pragma once
// Base of the 2D collision shapes. A collider joins the body of the nearest Rigidbody2D on
// its object or an ancestor; without one it gets a static body of its own that follows
// its object. A BoxCollider2D marked usedByComposite adds no shape of its own: the nearest
// CompositeCollider2D on its object or an ancestor merges it (without one it collides with
// nothing until it comes under one).
//
// Settings are read when the collider is enabled; change them at runtime through the
// setters, which apply them at once. Where the collider sits on its body is fixed when it
// attaches (moving a child collider relative to its body's object does not carry its
// shape; a collider with a body of its own follows its object every step).
// The object's layer picks the collision filter (PhysicsSystem2D's layer matrix).
// Contacts reach the components of the collider's object, and of its body's object when
// that is another object; a composite's members report as the composite's object.
#include "engine/Component.h"
#include "engine/physics/PhysicsWorld2D.h"

namespace bulwark::engine {

class PhysicsSystem2D;
class Rigidbody2D;
class CompositeCollider2D;

struct PhysicsMaterial2D {
    float friction = 0.4f;
    float bounciness = 0.0f;
    // Approach speed below which a contact does not bounce; the smaller of two colliders'
    // thresholds applies, so a ball with 0 reflects glancing hits too.
    float restitutionThreshold = 1.0f;
};

// Where a collider's local space lands in its body's frame: world units, no scale.
struct BodyFrame2D {
    Vec2 origin{0.0f};
    float angle = 0.0f; // radians
    Vec2 scale{1.0f};
    Vec2 Apply(Vec2 local) const;
};

class Collider2D : public Component {
public:
    bool isTrigger = false;
    Vec2 offset{0.0f};
    PhysicsMaterial2D sharedMaterial;
    float density = 1.0f;
    bool usedByComposite = false;

    Rigidbody2D* attachedRigidbody() const { return rigidbody_; }
    // The composite that merges this collider, if any.
    CompositeCollider2D* composite() const { return composite_; }

    void SetIsTrigger(bool trigger);
    void SetOffset(Vec2 offset);
    void SetSharedMaterial(const PhysicsMaterial2D& material);
    void SetDensity(float density);
    void SetUsedByComposite(bool used);

    void OnEnable() override;
    void OnDisable() override;

protected:
    // A shape setting changed: rebuild this collider's shape (or its composite's).
    void ShapeChanged();
    // Adds this collider's fixture to the body; `frame` maps this object's local space.
    virtual FixtureId AddShape(PhysicsWorld2D& physics, BodyId body, const BodyFrame2D& frame,
                               const FixtureDef2D& def) const = 0;
    // Attaches the collider's shapes; the composite replaces this with its merged outline.
    virtual void AttachShapes(PhysicsSystem2D& system, BodyId body, const BodyFrame2D& frame);
    virtual void DetachShapes(PhysicsSystem2D& system);

private:
    friend class PhysicsSystem2D;
    friend class CompositeCollider2D;
    PhysicsSystem2D* system_ = nullptr; // set while registered (enabled)
    Rigidbody2D* rigidbody_ = nullptr;
    CompositeCollider2D* composite_ = nullptr;
    BodyId body_;    // the body the shapes are on
    BodyId ownBody_; // a static body of its own, when there is no rigidbody
    FixtureId fixture_;
    std::uint64_t stamp_ = 0; // transform stamp the own body was placed at
    bool orphan_ = false;     // usedByComposite with no composite around
};

} // namespace bulwark::engine
