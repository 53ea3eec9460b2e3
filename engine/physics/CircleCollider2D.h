#pragma once
// A circle collision shape: radius in the object's local units (scaled by the larger of its
// x and y scale), centred at offset.
#include "engine/physics/Collider2D.h"

namespace bulwark::engine {

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;

    void SetRadius(float radius);

protected:
    FixtureId AddShape(PhysicsWorld2D& physics, BodyId body, const BodyFrame2D& frame,
                       const FixtureDef2D& def) const override;
};

} // namespace bulwark::engine
