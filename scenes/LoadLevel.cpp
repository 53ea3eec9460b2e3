/*
 * Loads a scene or quits, either directly or from a routine that first waits a fixed delay.
 */
#include "scenes/LoadLevel.h"

#include "engine/World.h"

namespace bulwark {

void LoadLevel::LoadLevelNow(const std::string& levelName) { world().LoadScene(levelName); }

void LoadLevel::WaitAndLoadLevel(const std::string& levelName) { StartRoutine(WaitAndLoadNow(levelName)); }

void LoadLevel::ExitAppNow() { world().Quit(0); }

void LoadLevel::WaitAndExitApp() { StartRoutine(WaitAndExitNow()); }

// Holds its own copy of the name, since the caller's may be gone after the wait.
engine::Routine LoadLevel::WaitAndLoadNow(std::string levelName) {
    co_await engine::WaitForSeconds{kLoadDelay};
    world().LoadScene(levelName);
}

engine::Routine LoadLevel::WaitAndExitNow() {
    co_await engine::WaitForSeconds{kExitDelay};
    world().Quit(0);
}

} // namespace bulwark
