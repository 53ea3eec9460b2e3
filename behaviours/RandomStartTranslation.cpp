/*
 * Adds a single random displacement to the object's position in Start.
 */
#include "behaviours/RandomStartTranslation.h"

#include "behaviours/RandomVector.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace bulwark {

void RandomStartTranslation::Start() {
    engine::Transform& t = transform();
    // Rotating the draw turns it from own to world axes: (1, 0, 0) on an object turned 90 degrees
    // about z becomes (0, 1, 0).
    t.Translate(t.rotation() * RandomVector(world().presentation(), minTranslation, maxTranslation));
}

} // namespace bulwark
