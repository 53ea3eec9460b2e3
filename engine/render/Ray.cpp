/*
 * Normalises ray and plane vectors on construction, so dividing a signed distance by the approach
 * rate gives the hit distance in world units.
 */
#include "engine/render/Ray.h"

#include <cmath>

namespace bulwark::engine {

namespace {

Vec3 UnitOrZ(Vec3 v) {
    const float len = glm::length(v);
    return len > 1e-12f && std::isfinite(len) ? v / len : Vec3(0, 0, 1);
}

} // namespace

Ray::Ray(Vec3 o, Vec3 d) : origin(o), direction(UnitOrZ(d)) {}

Plane::Plane(Vec3 n, Vec3 point) : normal(UnitOrZ(n)), distance(-glm::dot(normal, point)) {}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    const float along = glm::dot(ray.direction, normal);
    if (std::fabs(along) < 1e-6f) {
        enter = 0;
        return false;
    }
    // An origin 5 units in front with along -0.5 gives 10.
    enter = -GetDistanceToPoint(ray.origin) / along;
    return enter > 0;
}

} // namespace bulwark::engine
