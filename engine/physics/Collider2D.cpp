/*
 * Links collider components to the world's PhysicsSystem2D. Enabling registers the collider, and
 * the system then calls AttachShapes and DetachShapes back when it joins or leaves a body. Setters
 * store their value first and then go through ShapeChanged, which does nothing until the collider
 * is registered.
 */
#include "engine/physics/Collider2D.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/PhysicsSystem2D.h"

#include <cmath>

namespace bulwark::engine {

// Scales, then turns, then shifts: with scale (2, 1), angle 90 degrees and origin (5, 0), local
// (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
Vec2 BodyFrame2D::Apply(Vec2 local) const {
    const Vec2 s = scale * local;
    const float c = std::cos(angle), n = std::sin(angle);
    return origin + Vec2(c * s.x - n * s.y, n * s.x + c * s.y);
}

void Collider2D::OnEnable() { PhysicsSystem2D::Of(world()).ColliderEnabled(*this); }

void Collider2D::OnDisable() {
    if (system_) system_->ColliderDisabled(*this);
}

void Collider2D::ShapeChanged() {
    if (system_) system_->ColliderChanged(*this);
}

void Collider2D::SetIsTrigger(bool trigger) {
    isTrigger = trigger;
    ShapeChanged();
}

void Collider2D::SetOffset(Vec2 o) {
    offset = o;
    ShapeChanged();
}

void Collider2D::SetSharedMaterial(const PhysicsMaterial2D& material) {
    sharedMaterial = material;
    ShapeChanged();
}

void Collider2D::SetDensity(float d) {
    density = d;
    ShapeChanged();
}

void Collider2D::SetUsedByComposite(bool used) {
    usedByComposite = used;
    ShapeChanged();
}

void Collider2D::AttachShapes(PhysicsSystem2D& system, BodyId body, const BodyFrame2D& frame) {
    fixture_ = AddShape(system.physics(), body, frame, system.FixtureDefFor(*this));
}

void Collider2D::DetachShapes(PhysicsSystem2D& system) {
    system.physics().DestroyFixture(fixture_);
    fixture_ = {};
}

} // namespace bulwark::engine
