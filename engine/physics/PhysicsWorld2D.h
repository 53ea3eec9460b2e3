#pragma once
// A thin owner of one 2D physics world (Box2D underneath, not visible here).
//
// Contract:
// - Step() always advances exactly kTimeStep (0.02 s) with 8 velocity and 3 position
//   iterations. Faster play runs more steps, never a bigger one: a bigger step clamps
//   speeds for good (2 units per step is the most a body may travel).
// - Bodies and fixtures are reached through handles with a generation counter. A handle
//   whose body or fixture is gone reads as none: getters return zero values, setters do
//   nothing. Destroying a body destroys its fixtures.
// - Each body and fixture carries a 64-bit user value; contact events report both.
// - Contacts that begin during Step() are queued and readable through Events() after it,
//   until the next Step(). Nothing changes the world from inside the step, so handling an
//   event may destroy bodies freely. A contact begins once per pair of colliders: the
//   chain loops set on one body count as one collider, so a ball touching two edges of the
//   merged outline at once reports one contact.
// - Solid contacts report the manifold's first world point (within the 0.01 contact skin
//   of the surface) and its normal (from A to B); trigger contacts have no points and
//   report the position of the non-trigger body and a zero normal.
// - Steady state allocates nothing: handle tables, event queue and scratch are reused.
//   Main thread only.
#include "engine/Math.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace bulwark::engine {

struct BodyId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0; // 0 is none
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const BodyId&, const BodyId&) = default;
};

struct FixtureId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0; // 0 is none
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const FixtureId&, const FixtureId&) = default;
};

enum class BodyType : std::uint8_t { Static, Kinematic, Dynamic };

struct BodyDef2D {
    BodyType type = BodyType::Static;
    Vec2 position{0.0f};
    float angle = 0.0f; // radians
    Vec2 linearVelocity{0.0f};
    float linearDamping = 0.0f;
    float gravityScale = 1.0f;
    bool fixedRotation = false;
    bool bullet = false;
    bool enabled = true;
    std::uint64_t userData = 0;
};

// Collision filter bits: two fixtures collide when each one's category is in the other's mask.
inline constexpr std::uint16_t kCategoryDefault = 0x0001;
inline constexpr std::uint16_t kCategoryBall = 0x0002;
inline constexpr std::uint16_t kMaskAll = 0xFFFF;
// Balls collide with everything but other balls.
inline constexpr std::uint16_t kMaskBall = kMaskAll & ~kCategoryBall;

struct FixtureDef2D {
    float friction = 0.2f;
    float restitution = 0.0f;
    // Below this approach speed a contact does not bounce. A contact uses the smaller of its
    // two fixtures' thresholds; balls use 0 so glancing hits still reflect.
    float restitutionThreshold = 1.0f;
    float density = 1.0f;
    bool isTrigger = false;
    std::uint16_t categoryBits = kCategoryDefault;
    std::uint16_t maskBits = kMaskAll;
    std::uint64_t userData = 0;
};

struct ContactEvent {
    enum Kind : std::uint8_t { CollisionBegin, TriggerEnter };
    Kind kind = CollisionBegin;
    std::uint64_t userA = 0, userB = 0;               // body user values
    std::uint64_t fixtureUserA = 0, fixtureUserB = 0; // fixture user values
    Vec2 point{0.0f};
    Vec2 normal{0.0f};           // from A to B; zero for triggers
    Vec2 relativeVelocity{0.0f}; // velocity of B minus velocity of A at the point
};

class PhysicsWorld2D {
public:
    static constexpr float kTimeStep = 0.02f;
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

    explicit PhysicsWorld2D(Vec2 gravity = Vec2(0.0f));
    ~PhysicsWorld2D();
    PhysicsWorld2D(const PhysicsWorld2D&) = delete;
    PhysicsWorld2D& operator=(const PhysicsWorld2D&) = delete;

    void SetGravity(Vec2 gravity);
    Vec2 Gravity() const;

    // One fixed step; clears the previous step's events first.
    void Step();
    const std::vector<ContactEvent>& Events() const;
    // True only inside Step().
    bool IsLocked() const;

    BodyId CreateBody(const BodyDef2D& def);
    // Safe at any time; while the world is locked the removal waits until the step ends
    // (the handle reads as none at once).
    void DestroyBody(BodyId body);
    bool IsValid(BodyId body) const;
    int BodyCount() const;

    BodyType GetType(BodyId body) const;
    void SetType(BodyId body, BodyType type);
    Vec2 GetPosition(BodyId body) const;
    float GetAngle(BodyId body) const;
    void SetTransform(BodyId body, Vec2 position, float angle);
    void SetPosition(BodyId body, Vec2 position);
    Vec2 GetLinearVelocity(BodyId body) const;
    void SetLinearVelocity(BodyId body, Vec2 velocity);
    // Instantaneous change of momentum at the centre of mass; wakes the body.
    void ApplyLinearImpulse(BodyId body, Vec2 impulse);
    // A force at the centre of mass for the next step only; wakes the body.
    void ApplyForce(BodyId body, Vec2 force);
    bool IsAwake(BodyId body) const;
    float GetMass(BodyId body) const;
    // mass > 0 fixes the mass (kept when fixtures change); mass <= 0 returns to the mass
    // the fixtures' densities give.
    void SetMass(BodyId body, float mass);
    void SetFixedRotation(BodyId body, bool fixed);
    void SetBullet(BodyId body, bool bullet);
    void SetGravityScale(BodyId body, float scale);
    void SetLinearDamping(BodyId body, float damping);
    void SetEnabled(BodyId body, bool enabled);
    bool IsEnabled(BodyId body) const;
    std::uint64_t GetUserData(BodyId body) const;
    void SetUserData(BodyId body, std::uint64_t userData);

    FixtureId AddCircle(BodyId body, Vec2 center, float radius, const FixtureDef2D& def);
    FixtureId AddBox(BodyId body, Vec2 halfSize, Vec2 offset, float angle, const FixtureDef2D& def);
    void DestroyFixture(FixtureId fixture);
    bool IsValid(FixtureId fixture) const;
    void SetFilter(FixtureId fixture, std::uint16_t categoryBits, std::uint16_t maskBits);

    // Replaces all chain loops of the body with these (each a closed loop, solid on the
    // left). Loops the chain shape would reject (fewer than 3 vertices, non-finite or
    // neighbouring vertices within 0.005) are skipped with an error line. Returns the
    // number of loops created.
    int SetChainLoops(BodyId body, std::span<const std::vector<Vec2>> loops, const FixtureDef2D& def);
    int ChainLoopCount(BodyId body) const;
    void SetChainFilter(BodyId body, std::uint16_t categoryBits, std::uint16_t maskBits);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace bulwark::engine
