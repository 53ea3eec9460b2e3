/*
 * Polls the game state every frame and shows the button in Shooting and WaitingForBallsToEscape;
 * without a GameStateManager it stays hidden.
 */
#include "game/RecallButton.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "game/GameStateManager.h"

namespace bulwark {

using State = GameStateManager::GameState;

void RecallButton::Update() {
    engine::GameObject* b = button.Get();
    if (!b) return;
    const GameStateManager* gsm = world().Instance<GameStateManager>();
    const bool volley = gsm && (gsm->currentGameState == State::Shooting ||
                                gsm->currentGameState == State::WaitingForBallsToEscape);
    // Calls SetActive only when the visibility has to change.
    if (b->activeSelf() != volley) b->SetActive(volley);
}

} // namespace bulwark
