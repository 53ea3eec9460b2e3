#include "behaviours/RandomStartTranslation.h"

#include "behaviours/RandomVector.h"
#include "engine/Transform.h"

namespace bulwark {

void RandomStartTranslation::Start() {
    engine::Transform& t = transform();
    t.Translate(t.rotation() * RandomVector(minTranslation, maxTranslation));
}

} // namespace bulwark
