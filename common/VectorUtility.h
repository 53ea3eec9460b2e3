#pragma once
// 2D directions from angles and 2D turns; angles in degrees, counter-clockwise.
#include "engine/Math.h"

namespace bulwark {

class VectorUtility {
public:
    // (cos a, sin a) of a in degrees.
    static engine::Vec2 Vector2FromAngle(float a);
    // vec turned counter-clockwise by angle degrees.
    static engine::Vec2 RotateVector2ByAngle(engine::Vec2 vec, float angle);
};

} // namespace bulwark
