/*
 * Leaves the reload of the active scene to the world.
 */
#include "scenes/RestartLevel.h"

#include "engine/World.h"

namespace bulwark {

void RestartLevel::RestartNow() { world().ReloadScene(); }

} // namespace bulwark
