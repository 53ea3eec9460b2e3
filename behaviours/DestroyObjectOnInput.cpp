/*
 * Checks for held input at every update and destroys its own object.
 */
#include "behaviours/DestroyObjectOnInput.h"

#include "engine/World.h"

namespace bulwark {

void DestroyObjectOnInput::Update() {
    if (input().AnyKeyOrButtonHeld()) world().Destroy(gameObject());
}

} // namespace bulwark
