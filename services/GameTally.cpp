/*
 * Keeps running counts from the world's block and state signals and passes them on as one record
 * when the game ends. Both signal handlers first call Follow, which compares the current
 * GameStateManager with the last one seen, so that counts do not run over from one game into the
 * next. Only the instance that claimed the persistent place connects to the signals.
 */
#include "services/GameTally.h"

#include "engine/World.h"
#include "engine/services/GameService.h"
#include "game/EnemyBlock.h"
#include "game/FieldManager.h"
#include "game/GameStateManager.h"
#include "game/ScoreManager.h"

#include <algorithm>

namespace bulwark {

using State = GameStateManager::GameState;

void GameTally::Awake() { owner_ = world().ClaimPersistent(*this); }

void GameTally::OnEnable() {
    if (!owner_) return;
    blockDestroyed_ = world().events().Connect<BlockDestroyed>([this](const BlockDestroyed&) {
        Follow();
        ++blocks_;
        longest_ = std::max(longest_, ++volley_);
    });
    stateChanged_ = world().events().Connect<GameStateChanged>(
        [this](const GameStateChanged& e) { OnStateChanged(static_cast<int>(e.state)); });
}

void GameTally::OnDisable() {
    blockDestroyed_.Disconnect();
    stateChanged_.Disconnect();
}

void GameTally::Follow() {
    const GameStateManager* gsm = world().Instance<GameStateManager>();
    if (gsm == game_) return;
    game_ = gsm;
    blocks_ = volley_ = longest_ = 0;
    recorded_ = false;
}

void GameTally::Restore(std::int32_t blocksDestroyed, std::int32_t longestVolley) {
    // Has to come first: otherwise the next signal would meet a new manager and wipe the restored
    // counts.
    Follow();
    blocks_ = std::max(0, blocksDestroyed);
    longest_ = std::max(0, longestVolley);
    volley_ = 0;
}

void GameTally::OnStateChanged(int state) {
    Follow();
    // Two volleys of 3 and 5 blocks leave blocks_ at 8 and longest_ at 5.
    if (state == static_cast<int>(State::Shooting)) volley_ = 0;
    if (state == static_cast<int>(State::GameOver)) RecordGame();
}

void GameTally::RecordGame() {
    engine::GameService* service = world().services().gameService.get();
    if (!service || recorded_) return;
    const ScoreManager* score = world().Instance<ScoreManager>();
    if (!score) return;  // no game to tell apart from the others
    // Set only once a score is at hand; a second GameOver then hands over nothing.
    recorded_ = true;
    engine::GameService::GameRecord record;
    record.score = score->score;
    if (const FieldManager* field = world().Instance<FieldManager>()) record.waveHealth = field->enemyLives;
    record.blocksDestroyed = blocks_;
    record.longestVolley = longest_;
    service->RecordGame(record, score->gameId);
}

} // namespace bulwark
