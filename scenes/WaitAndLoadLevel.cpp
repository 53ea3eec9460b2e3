/*
 * Start launches a routine that waits, then asks the world for the scene named by levelToLoad.
 */
#include "scenes/WaitAndLoadLevel.h"

#include "engine/World.h"

namespace bulwark {

void WaitAndLoadLevel::Start() { StartRoutine(WaitAndLoad()); }

engine::Routine WaitAndLoadLevel::WaitAndLoad() {
    co_await engine::WaitForSeconds{waitingTime};
    world().LoadScene(levelToLoad);
}

} // namespace bulwark
