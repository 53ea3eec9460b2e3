/*
 * Both functions turn degrees into radians before calling cos and sin; rotating {1, 0} by 90
 * degrees gives about {0, 1}.
 */
#include "common/VectorUtility.h"

#include <cmath>

namespace bulwark {

engine::Vec2 VectorUtility::Vector2FromAngle(float a) {
    const float r = a * engine::kDegToRad;
    return {std::cos(r), std::sin(r)};
}

engine::Vec2 VectorUtility::RotateVector2ByAngle(engine::Vec2 vec, float angle) {
    const float r = angle * engine::kDegToRad;
    const float c = std::cos(r), s = std::sin(r);
    return {c * vec.x - s * vec.y, c * vec.y + s * vec.x};
}

} // namespace bulwark
