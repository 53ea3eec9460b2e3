#include "behaviours/RandomStartScale.h"

#include "behaviours/RandomVector.h"
#include "engine/Transform.h"

namespace bulwark {

void RandomStartScale::Start() { transform().SetLocalScale(RandomVector(minScale, maxScale)); }

} // namespace bulwark
