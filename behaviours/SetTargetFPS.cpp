/*
 * Hands frameRate to the world's clock once, so later changes to the field are not passed on.
 */
#include "behaviours/SetTargetFPS.h"

#include "engine/World.h"

namespace bulwark {

void SetTargetFPS::Start() { world().time().SetTargetFrameRate(frameRate); }

} // namespace bulwark
