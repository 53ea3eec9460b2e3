/*
 * Registers box colliders with the world's PhysicsSystem3D and computes their axis-aligned world
 * bounds.
 */
#include "engine/physics/Collider3D.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/PhysicsSystem3D.h"
#include "engine/physics/Rigidbody3D.h"

namespace bulwark::engine {

Rigidbody3D* Collider3D::attachedRigidbody() const {
    for (GameObject* o = &gameObject(); o; o = o->parent())
        if (auto* rb = o->GetComponent<Rigidbody3D>()) return rb;
    return nullptr;
}

void Collider3D::WorldBounds(Vec3& min, Vec3& max) const {
    const Transform& t = transform();
    const Vec3 scale = glm::abs(t.lossyScale());
    // The centre uses the signed scale, so mirroring flips its side; the half size uses absolute
    // values so that min never exceeds max: size 2 at scale -3 gives 3.
    const Vec3 c = t.position() + t.lossyScale() * center;
    const Vec3 half = 0.5f * glm::abs(size) * scale;
    min = c - half;
    max = c + half;
}

void Collider3D::OnEnable() { PhysicsSystem3D::Of(world()).Add(*this); }

void Collider3D::OnDisable() {
    if (system_) system_->Remove(*this);
}

} // namespace bulwark::engine
