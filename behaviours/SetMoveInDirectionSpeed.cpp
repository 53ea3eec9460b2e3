/*
 * Sweeps the World once in Start and overwrites the speed of each mover found whose object carries
 * gameObjectTag; movers created later keep their own.
 */
#include "behaviours/SetMoveInDirectionSpeed.h"

#include "behaviours/MoveInDirection.h"
#include "engine/World.h"

#include <vector>

namespace bulwark {

void SetMoveInDirectionSpeed::Start() {
    std::vector<MoveInDirection*> movers;
    world().FindObjectsOfType(movers, true);
    for (MoveInDirection* m : movers)
        if (m->gameObject().CompareTag(gameObjectTag)) m->speed = newSpeed;
}

} // namespace bulwark
