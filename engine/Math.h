#pragma once
// Vector, rotation and colour types shared by the engine and the game (GLM underneath).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>

namespace bulwark::engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using IVec2 = glm::ivec2;

inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.29578f;

// Linear RGBA, each 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color FromRGB(unsigned rgb, float a = 1.0f) {
        return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
    }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

// Axis-aligned rectangle: x, y of the top-left (screen) or bottom-left (world) corner.
struct RectF {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

inline Quat QuatFromEulerDegrees(Vec3 euler) { return Quat(glm::radians(euler)); }
inline Vec3 EulerDegreesFromQuat(const Quat& q) { return glm::degrees(glm::eulerAngles(q)); }

// Turns in the order the reusable behaviours use: e.z about z, then e.x about x, then
// e.y about y (each about the fixed axes, so q = qy * qx * qz). Degrees.
inline Quat QuatFromEulerZXY(Vec3 degrees) {
    const Vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, Vec3(0, 1, 0)) * glm::angleAxis(r.x, Vec3(1, 0, 0)) * glm::angleAxis(r.z, Vec3(0, 0, 1));
}
// The angles QuatFromEulerZXY would take to give q (x in -90..90, y and z in -180..180).
inline Vec3 EulerZXYFromQuat(const Quat& q) {
    float y = 0, x = 0, z = 0;
    glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), y, x, z);
    return glm::degrees(Vec3(x, y, z));
}

} // namespace bulwark::engine
