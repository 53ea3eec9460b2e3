/*
 * Unfreezes the game once; readyWasSet keeps repeated presses from touching the time scale.
 */
#include "scenes/ReadyButton.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace bulwark {

void ReadyButton::SetReady() {
    if (readyWasSet) return;
    world().time().SetTimeScale(1.0f);
    readyWasSet = true;
    gameObject().SetActive(false);
}

} // namespace bulwark
