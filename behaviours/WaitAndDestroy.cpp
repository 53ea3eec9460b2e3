/*
 * Start launches a routine that sleeps for timeToWait and then asks the world to destroy the
 * object.
 */
#include "behaviours/WaitAndDestroy.h"

#include "engine/World.h"

namespace bulwark {

void WaitAndDestroy::Start() { StartRoutine(WaitThenDestroy()); }

engine::Routine WaitAndDestroy::WaitThenDestroy() {
    co_await engine::WaitForSeconds{timeToWait};
    world().Destroy(gameObject());
}

} // namespace bulwark
