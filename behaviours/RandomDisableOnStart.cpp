/*
 * Makes a single draw in Start; a draw equal to chanceToStay keeps the object, so at 50 the draws
 * 51 to 99 switch it off.
 */
#include "behaviours/RandomDisableOnStart.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace bulwark {

void RandomDisableOnStart::Start() {
    if (chanceToStay < static_cast<float>(world().presentation().Range(0, 100))) gameObject().SetActive(false);
}

} // namespace bulwark
