/*
 * Turns the local size and offset into a fixture or a merge box, both placed through the body
 * frame.
 */
#include "engine/physics/BoxCollider2D.h"

namespace bulwark::engine {

void BoxCollider2D::SetSize(Vec2 s) {
    size = s;
    ShapeChanged();
}

AxisBox BoxCollider2D::BoxIn(const BodyFrame2D& frame) const {
    // Half extents: size 2 at scale -3 gives 3.
    return {frame.Apply(offset), 0.5f * size * glm::abs(frame.scale)};
}

FixtureId BoxCollider2D::AddShape(PhysicsWorld2D& physics, BodyId body, const BodyFrame2D& frame,
                                  const FixtureDef2D& def) const {
    return physics.AddBox(body, 0.5f * size * glm::abs(frame.scale), frame.Apply(offset), frame.angle, def);
}

} // namespace bulwark::engine
