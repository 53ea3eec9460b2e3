#pragma once
// A 3D trigger zone: a Collider3D with isTrigger set. When a collider of another object
// with a Rigidbody3D (or any collider, when the zone's own object has the body) starts to
// overlap it, both objects' components get OnTriggerEnter3D after the physics step.
#include "engine/physics/Collider3D.h"

namespace bulwark::engine {

class BoxTrigger3D : public Collider3D {
public:
    BoxTrigger3D() { isTrigger = true; }
};

} // namespace bulwark::engine
