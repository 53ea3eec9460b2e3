/*
 * Hands the quit to the world with exit status 0.
 */
#include "scenes/QuitApplication.h"

#include "engine/World.h"

namespace bulwark {

void QuitApplication::QuitApp() { world().Quit(0); }

} // namespace bulwark
