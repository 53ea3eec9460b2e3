/*
 * Restores the saved game once at scene start, if a GameSaver exists, then destroys its own
 * object.
 */
#include "content/game/ResumeGame.h"

#include "content/game/GameSaver.h"
#include "engine/World.h"

namespace bulwark::content {

void ResumeGame::Start() {
    if (auto* saver = world().Instance<GameSaver>()) saver->Restore();
    world().Destroy(gameObject());
}

} // namespace bulwark::content
