#include "behaviours/RandomDisableOnStart.h"

#include "engine/GameObject.h"
#include "engine/Random.h"

namespace bulwark {

void RandomDisableOnStart::Start() {
    if (chanceToStay < static_cast<float>(engine::Random::Range(0, 100))) gameObject().SetActive(false);
}

} // namespace bulwark
