/*
 * Adds height instead of setting a fixed y, so the overshoot is kept: with the defaults, -10.3
 * becomes 9.7.
 */
#include "behaviours/WrapBelowView.h"

#include "engine/Transform.h"

namespace bulwark {

void WrapBelowView::LateUpdate() {
    engine::Transform& t = transform();
    engine::Vec3 p = t.position();
    if (p.y >= bottom) return;
    p.y += height;
    t.SetPosition(p);
}

} // namespace bulwark
