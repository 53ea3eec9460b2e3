/*
 * Fetches the body once in Start and rescales its velocity in Update; without a body it does
 * nothing.
 */
#include "behaviours/LimitVelocity.h"

#include "engine/physics/Rigidbody2D.h"

namespace bulwark {

void LimitVelocity::Start() { body_ = GetComponent<engine::Rigidbody2D>(); }

void LimitVelocity::Update() {
    engine::Rigidbody2D* body = body_.Get();
    if (!body) return;
    const engine::Vec2 v = body->velocity();
    const float speed = glm::length(v);
    // Dividing by speed leaves the direction: (6, 8) has speed 10 and at a cap of 5 becomes (3,
    // 4).
    if (speed > maxVelocityMagnitude) body->SetVelocity(v / speed * maxVelocityMagnitude);
}

} // namespace bulwark
