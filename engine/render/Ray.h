#pragma once
// A ray and an infinite plane, for picking: a camera casts a ray through a screen point
// and game code finds where it meets a plane. Units are world units.
#include "engine/Math.h"

namespace bulwark::engine {

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1}; // unit length

    Ray() = default;
    // The direction is normalised; a zero direction becomes +z.
    Ray(Vec3 origin, Vec3 direction);
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Plane {
public:
    Vec3 normal{0, 0, 1}; // unit length
    float distance = 0;   // dot(normal, p) + distance == 0 for points p on the plane

    Plane() = default;
    // The plane through `point` facing `normal` (normalised; zero becomes +z).
    Plane(Vec3 normal, Vec3 point);

    // Where the ray meets the plane. False, with `enter` 0, when the ray runs parallel
    // to it; false with a negative `enter` when the plane lies behind the ray's origin.
    bool Raycast(const Ray& ray, float& enter) const;
    float GetDistanceToPoint(Vec3 point) const { return glm::dot(normal, point) + distance; }
};

} // namespace bulwark::engine
