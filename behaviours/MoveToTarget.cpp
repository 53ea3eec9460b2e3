/*
 * Reads the target's position anew each frame, so a moving target is chased; without one the
 * object stands still.
 */
#include "behaviours/MoveToTarget.h"

#include "behaviours/MotionMath.h"
#include "engine/Time.h"
#include "engine//GameObject.h"

namespace bulwark {

void MoveToTarget::Update() {
    engine::GameObject* goal = target.Get();
    if (!goal) return;
    engine::Transform& t = transform();
    t.SetPosition(motion::Step(t.position(), goal->transform().position(), speed * time().deltaTime()));
}

} // namespace bulwark
