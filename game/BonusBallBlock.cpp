#include "game/BonusBallBlock.h"

#include "engine/World.h"
#include "game/FieldManager.h"

namespace bulwark {

void BonusBallBlock::HitBallBlock() {
    if (FieldManager::links.increaseBallCount) FieldManager::links.increaseBallCount(1);
    if (FieldManager* field = FieldManager::Instance.Get()) field->RemoveBrick(gameObject());
    else world().Destroy(gameObject());
}

} // namespace bulwark
