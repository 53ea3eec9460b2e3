#include "game/BonusBallBlock.h"

#include "engine/World.h"
#include "game/FieldManager.h"
#include "game/Player_Fortress.h"

namespace bulwark {

void BonusBallBlock::HitBallBlock() {
    if (auto* fortress = Player_Fortress::Instance.Get()) fortress->IncreaseBallCount(1);
    if (FieldManager* field = FieldManager::Instance.Get()) field->RemoveBrick(gameObject());
    else world().Destroy(gameObject());
}

} // namespace bulwark
