#include "game/ObjectOnField.h"

#include "engine/Time.h"
#include "engine/Transform.h"

namespace bulwark {

void ObjectOnField::Awake() { targetPosition = transform().position(); }

void ObjectOnField::SetMovePosition(int x, int y) {
    moveT = 0;
    targetPosition = {static_cast<float>(x), static_cast<float>(y), 0.0f};
}

void ObjectOnField::Update() {
    if (moveT >= 1) return;
    moveT += time().deltaTime();
    const engine::Vec3 p = transform().position();
    const engine::Vec3 next = p + (targetPosition - p) * moveT;
    // No write when nothing moves (time scale 0, already there): writes mark the
    // transform as moved for the merged collision shape.
    if (next != p) transform().SetPosition(next);
}

} // namespace bulwark
