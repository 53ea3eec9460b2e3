/*
 * Overwrites the local scale once in Start, so the scale set beforehand is replaced, not
 * multiplied.
 */
#include "behaviours/RandomStartScale.h"

#include "behaviours/RandomVector.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace bulwark {

void RandomStartScale::Start() { transform().SetLocalScale(RandomVector(world().presentation(), minScale, maxScale)); }

} // namespace bulwark
