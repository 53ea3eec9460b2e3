/*
 * Listens to four game events and turns each into an unlock once its threshold is met. Only the
 * instance that wins the persistent claim in Awake connects, so Awake has to run before OnEnable.
 * Apart from the games count, kept in the preferences, no progress is stored here: thresholds are
 * tested again at each event.
 */
#include "services/AchievementManager.h"

#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/services/GameService.h"
#include "game/EnemyBlock.h"
#include "game/FieldManager.h"
#include "game/GameStateManager.h"
#include "game/Player_Fortress.h"
#include "game/ScoreManager.h"
#include "services/Achievements.h"


namespace bulwark {

void AchievementManager::Awake() {
    if (!world().ClaimPersistent(*this, false)) return;
    owner_ = true;
}

void AchievementManager::OnEnable() {
    if (!owner_) return;
    engine::Dispatcher& events = world().events();
    stateChanged_ = events.Connect<GameStateChanged>([this](const GameStateChanged& e) { OnStateChanged(e.state); });
    gameOver_ = events.Connect<GameOver>([this](const GameOver&) {
        // One statement: instances sharing the folder each count their games.
        if (world().prefs().AddInt(kGamesPlayedKey, 1) >= kGames) Unlock(achievements::kTenGames);
    });
    blockDestroyed_ = events.Connect<BlockDestroyed>([this](const BlockDestroyed&) { Unlock(achievements::kFirstBlock); });
    score_ = events.Connect<ScoreForLeaderboard>([this](const ScoreForLeaderboard& e) {
        if (e.score >= kScore) Unlock(achievements::kThousandPoints);
    });
}

void AchievementManager::OnDisable() {
    // The handlers capture this, so they must not stay connected once the component is disabled.
    for (engine::ScopedConnection* c : {&stateChanged_, &gameOver_, &blockDestroyed_, &score_}) c->Disconnect();
}

void AchievementManager::OnStateChanged(GameStateManager::GameState state) {
    using State = GameStateManager::GameState;
    if (state == State::Shooting) {
        if (const Player_Fortress* fortress = world().Instance<Player_Fortress>(); fortress && fortress->ballCount >= kVolleySize)
            Unlock(achievements::kVolleyOfTwenty);
    } else if (state == State::ChooseDirection) {
        // Back to aiming: the wave that came in last did not end the game.
        if (const FieldManager* field = world().Instance<FieldManager>(); field && field->enemyLives >= kWaveHealth)
            Unlock(achievements::kWaveOfFifty);
    }
}

void AchievementManager::Unlock(std::string_view id) {
    // The service is looked up at each unlock and may be null, in which case nothing happens.
    engine::GameService* service = world().services().gameService.get();
    if (service && service->IsSignedIn()) service->UnlockAchievement(id);
}

} // namespace bulwark
