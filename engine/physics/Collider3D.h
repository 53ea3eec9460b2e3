#pragma once
// A box-shaped 3D collider: size and centre in the object's local units. Its world box is
// axis-aligned (the object's position and scale, not its rotation). Used only for trigger
// overlaps (BoxTrigger3D); there is no 3D collision response.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bulwark::engine {

class PhysicsSystem3D;
class Rigidbody3D;

class Collider3D : public Component {
public:
    Vec3 center{0.0f};
    Vec3 size{1.0f};
    bool isTrigger = false;

    // The Rigidbody3D on this object or the nearest ancestor with one.
    Rigidbody3D* attachedRigidbody() const;
    void WorldBounds(Vec3& min, Vec3& max) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem3D;
    PhysicsSystem3D* system_ = nullptr;
};

} // namespace bulwark::engine
