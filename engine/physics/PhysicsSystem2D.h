#pragma once
// The world's 2D physics: owns the physics world, keeps Rigidbody2D and collider
// components in step with it, and delivers contacts.
//
// Each physics step (FixedStep, after every FixedUpdate): bodies and own-body colliders
// whose object was moved by code jump there; composites that changed rebuild (at most
// once each); the world steps 0.02 s; dynamic and kinematic bodies write their positions
// back; then the contacts that began are delivered, in order, to OnCollisionEnter2D /
// OnTriggerEnter2D of the enabled components on both sides. Handlers may destroy,
// deactivate or move anything: the world is not stepping then.
//
// Layers 0..15 map to collision categories; by default every layer collides with every
// layer. Gravity is zero unless set. Created on first use by a physics component
// (PhysicsSystem2D::Of); a world without it runs no 2D physics.
#include "engine/WorldSystem.h"
#include "engine/physics/PhysicsWorld2D.h"

#include <array>
#include <cstdint>
#include <vector>

namespace bulwark::engine {

class World;
class GameObject;
class Transform;
class Collider2D;
class BoxCollider2D;
class CompositeCollider2D;
class Rigidbody2D;
struct BodyFrame2D;

class PhysicsSystem2D : public WorldSystem {
public:
    static constexpr int kLayerCount = 16;

    PhysicsSystem2D();
    ~PhysicsSystem2D() override;

    // The world's system, added on first use.
    static PhysicsSystem2D& Of(World& world);

    PhysicsWorld2D& physics() { return physics_; }
    void SetGravity(Vec2 gravity) { physics_.SetGravity(gravity); }
    Vec2 gravity() const { return physics_.Gravity(); }

    // Whether objects on these layers collide; applies to existing colliders too.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool GetLayerCollision(int layerA, int layerB) const;

    void FixedStep(World& world) override;
    void OnComponentDestroyed(Component& component) override;

    // Physics steps taken so far.
    long stepCount() const { return steps_; }

    // Where `object`'s local space lands in the frame of a body on `bodyObject`.
    static BodyFrame2D FrameBetween(const Transform& object, const Transform& bodyObject);
    // Changes whenever the transform or any ancestor's is written.
    static std::uint64_t Stamp(const Transform& transform);

private:
    friend class Rigidbody2D;
    friend class Collider2D;
    friend class CompositeCollider2D;

    // Called by the components.
    void BodyEnabled(Rigidbody2D& body);
    void BodyDisabled(Rigidbody2D& body);
    void ColliderEnabled(Collider2D& collider);
    void ColliderDisabled(Collider2D& collider);
    void ColliderChanged(Collider2D& collider);
    void CompositeEnabled(CompositeCollider2D& composite);
    void CompositeDisabled(CompositeCollider2D& composite);

    void Attach(Collider2D& collider);
    void Detach(Collider2D& collider);
    Rigidbody2D* FindRigidbody(GameObject& object) const;
    CompositeCollider2D* FindComposite(GameObject& object) const;
    FixtureDef2D FixtureDefFor(const Collider2D& collider) const;
    void ReattachSubtree(GameObject& root);
    void RefreshFilters();
    void SyncBeforeStep();
    void WriteBack();
    void Deliver();

    PhysicsWorld2D physics_;
    std::vector<Rigidbody2D*> bodies_;
    std::vector<Collider2D*> colliders_;       // every registered collider
    std::vector<Collider2D*> ownBodies_;       // colliders with a static body of their own
    std::vector<CompositeCollider2D*> composites_;
    std::vector<BoxCollider2D*> orphans_;      // usedByComposite without a composite
    std::vector<Collider2D*> scratch_;
    std::vector<BoxCollider2D*> left_;
    std::array<std::uint16_t, kLayerCount> masks_;
    long steps_ = 0;
};

} // namespace bulwark::engine
