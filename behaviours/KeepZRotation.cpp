/*
 * Splits the current rotation into Euler angles each frame and rebuilds it with the z angle
 * recorded in Start, which therefore has to run before Update.
 */
#include "behaviours/KeepZRotation.h"

#include "engine/Math.h"
#include "engine/Transform.h"

namespace bulwark {

void KeepZRotation::Start() { initialZRotation = engine::EulerZXYFromQuat(transform().rotation()).z; }

void KeepZRotation::Update() {
    const engine::Vec3 e = engine::EulerZXYFromQuat(transform().rotation());
    transform().SetRotation(engine::QuatFromEulerZXY({e.x, e.y, initialZRotation}));
}

} // namespace bulwark
