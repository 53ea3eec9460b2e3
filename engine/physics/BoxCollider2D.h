#pragma once
// A box collision shape: size in the object's local units, centred at offset, turned with
// the object. With usedByComposite it is merged into the nearest CompositeCollider2D
// instead (as an axis-aligned box: merged members are not turned).
#include "engine/physics/Collider2D.h"
#include "engine/physics/RectUnionOutline.h"

namespace bulwark::engine {

class BoxCollider2D : public Collider2D {
public:
    Vec2 size{1.0f};

    void SetSize(Vec2 size);
    // This box in a body frame, axis-aligned.
    AxisBox BoxIn(const BodyFrame2D& frame) const;

protected:
    FixtureId AddShape(PhysicsWorld2D& physics, BodyId body, const BodyFrame2D& frame,
                       const FixtureDef2D& def) const override;
};

} // namespace bulwark::engine
