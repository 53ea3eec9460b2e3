#pragma once
// The small arithmetic the motion behaviours share: a clamped lerp, a capped step
// toward a point, the 0-1-0 triangle wave, and Euler turns in world or own axes.
#include "engine/Math.h"

#include <algorithm>
#include <cmath>

namespace bulwark::motion {

using engine::Quat;
using engine::Vec3;

inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

// Moves a toward b by at most maxDelta, never past b.
inline Vec3 Step(Vec3 a, Vec3 b, float maxDelta) {
    const Vec3 d = b - a;
    const float length = glm::length(d);
    if (length <= maxDelta || length == 0.0f) return b;
    return a + d / length * maxDelta;
}

// Rises from 0 to 1 over [0, 1] and falls back over [1, 2], every 2 units.
inline float PingPong(float t) {
    const float r = t - std::floor(t / 2.0f) * 2.0f;
    return 1.0f - std::fabs(r - 1.0f);
}

// A turn by Euler angles (z, then x, then y) applied in world axes or in the axes of
// `rotation` itself.
inline Quat TurnInWorldAxes(const Quat& rotation, Vec3 eulerDegrees) {
    return engine::QuatFromEulerZXY(eulerDegrees) * rotation;
}
inline Quat TurnInOwnAxes(const Quat& rotation, Vec3 eulerDegrees) {
    return rotation * engine::QuatFromEulerZXY(eulerDegrees);
}

inline Quat TurnAboutZ(float degrees) { return glm::angleAxis(glm::radians(degrees), Vec3(0, 0, 1)); }

} // namespace bulwark::motion
