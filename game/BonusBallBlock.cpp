/*
 * Handles a hit on the pickup: the fortress gains a ball, then the field manager, if there is one,
 * unlists and destroys the object.
 */
#include "game/BonusBallBlock.h"

#include "engine/World.h"
#include "game/FieldManager.h"
#include "game/Player_Fortress.h"

namespace bulwark {

void BonusBallBlock::HitBallBlock() {
    if (auto* fortress = world().Instance<Player_Fortress>()) fortress->IncreaseBallCount(1);
    if (FieldManager* field = world().Instance<FieldManager>()) field->RemoveBrick(gameObject());
    else world().Destroy(gameObject());
}

} // namespace bulwark
