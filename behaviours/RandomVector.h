#pragma once
// A vector drawn per component, uniformly and independently, between min and max.
#include "engine/Math.h"
#include "engine/Random.h"

namespace bulwark {

inline engine::Vec3 RandomVector(engine::Random& random, engine::Vec3 min, engine::Vec3 max) {
    engine::Vec3 v;
    for (int i = 0; i < 3; ++i) v[i] = random.Range(min[i], max[i]);
    return v;
}

} // namespace bulwark
