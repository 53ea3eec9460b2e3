/*
 * Adds the circle to a body as one fixture and asks for a rebuild when the radius changes.
 */
#include "engine/physics/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

namespace bulwark::engine {

void CircleCollider2D::SetRadius(float r) {
    radius = r;
    ShapeChanged();
}

FixtureId CircleCollider2D::AddShape(PhysicsWorld2D& physics, BodyId body, const BodyFrame2D& frame,
                                     const FixtureDef2D& def) const {
    // A circle cannot stretch, and fabs keeps a mirrored scale positive: scale (-3, 2) with radius
    // 0.5 gives 1.5.
    const float scale = std::max(std::fabs(frame.scale.x), std::fabs(frame.scale.y));
    return physics.AddCircle(body, frame.Apply(offset), radius * scale, def);
}

} // namespace bulwark::engine
