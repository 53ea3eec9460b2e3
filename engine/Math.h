#pragma once
// Vector, rotation and colour types shared by the engine and the game (GLM underneath).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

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

} // namespace bulwark::engine
