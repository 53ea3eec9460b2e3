/*
 * Measures the offsets once in Start and rebuilds the position from target plus offset in Update,
 * so the spacing holds however the target moves.
 */
#include "behaviours/MoveWithObject.h"

#include "engine/GameObject.h"

namespace bulwark {

void MoveWithObject::Start() {
    engine::GameObject* target = targetTransform.Get();
    // With no target at start the offsets keep their preset values, 0 by default, and a target
    // assigned later is followed at those.
    if (!target) return;
    const engine::Vec3 own = transform().position(), other = target->transform().position();
    xOffset = own.x - other.x;
    yOffset = own.y - other.y;
}

void MoveWithObject::Update() {
    engine::GameObject* target = targetTransform.Get();
    if (!target || !isFollowing) return;
    engine::Transform& t = transform();
    engine::Vec3 p = t.position();
    const engine::Vec3 other = target->transform().position();
    // An axis that is switched off keeps the object's current coordinate.
    if (canMoveHorizontally) p.x = other.x + xOffset;
    if (canMoveVertically) p.y = other.y + yOffset;
    t.SetPosition(p);
}

} // namespace bulwark
