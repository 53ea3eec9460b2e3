#pragma once
// The world's minimal 3D physics. Each physics step (after every FixedUpdate): every
// enabled, non-kinematic Rigidbody3D gains gravity (if useGravity) and its added
// accelerations over 0.02 s and moves by its velocity; then trigger colliders are tested
// against the other colliders (one side must have a Rigidbody3D), and pairs that begin to
// overlap get OnTriggerEnter3D on the enabled components of both objects.
// Created on first use (PhysicsSystem3D::Of).
#include "engine/Math.h"
#include "engine/WorldSystem.h"

#include <vector>

namespace bulwark::engine {

class World;
class Rigidbody3D;
class Collider3D;

class PhysicsSystem3D : public WorldSystem {
public:
    static PhysicsSystem3D& Of(World& world);
    ~PhysicsSystem3D() override;

    Vec3 gravity{0.0f, -9.81f, 0.0f};

    void FixedStep(World& world) override;
    void OnComponentDestroyed(Component& component) override;

private:
    friend class Rigidbody3D;
    friend class Collider3D;
    struct Pair {
        Collider3D* trigger;
        Collider3D* other;
    };

    void Add(Rigidbody3D& body);
    void Remove(Rigidbody3D& body);
    void Add(Collider3D& collider);
    void Remove(Collider3D& collider);

    std::vector<Rigidbody3D*> bodies_;
    std::vector<Collider3D*> colliders_;
    std::vector<Pair> touching_;
    std::vector<Pair> entered_;
};

} // namespace bulwark::engine
