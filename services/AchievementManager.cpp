#include "services/AchievementManager.h"

#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/services/GameService.h"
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

void AchievementManager::Update() {
    if (owner_) Follow();
}

void AchievementManager::OnDestroy() {
    if (GameStateManager* game = game_.Get()) game->onStateChanged.Remove(stateListener_);
    owner_ = false;
}

void AchievementManager::Follow() {
    if (GameStateManager* game = world().Instance<GameStateManager>(); game && game_.Get() != game) {
        if (GameStateManager* old = game_.Get()) old->onStateChanged.Remove(stateListener_);
        game_ = game;
        stateListener_ = game->onStateChanged.Add([this] { OnStateChanged(); });
        gameOver_ = game->gameOver.Connect([this] {
            // One statement: instances sharing the folder each count their games.
            if (world().prefs().AddInt(kGamesPlayedKey, 1) >= kGames) Unlock(achievements::kTenGames);
        });
    }
    if (FieldManager* field = world().Instance<FieldManager>(); field && field_.Get() != field) {
        field_ = field;
        blockDestroyed_ = field->blockDestroyed.Connect([this](std::int32_t) { Unlock(achievements::kFirstBlock); });
    }
    if (ScoreManager* scores = world().Instance<ScoreManager>(); scores && scores_.Get() != scores) {
        scores_ = scores;
        score_ = scores->scoreForLeaderboard.Connect([this](std::int32_t score, const std::string&) {
            if (score >= kScore) Unlock(achievements::kThousandPoints);
        });
    }
}

void AchievementManager::OnStateChanged() {
    const GameStateManager* game = game_.Get();
    if (!game) return;
    using State = GameStateManager::GameState;
    if (game->currentGameState == State::Shooting) {
        if (const Player_Fortress* fortress = world().Instance<Player_Fortress>(); fortress && fortress->ballCount >= kVolleySize)
            Unlock(achievements::kVolleyOfTwenty);
    } else if (game->currentGameState == State::ChooseDirection) {
        // Back to aiming: the wave that came in last did not end the game.
        if (const FieldManager* field = world().Instance<FieldManager>(); field && field->enemyLives >= kWaveHealth)
            Unlock(achievements::kWaveOfFifty);
    }
}

void AchievementManager::Unlock(std::string_view id) {
    engine::GameService* service = world().services().gameService.get();
    if (service && service->IsSignedIn()) service->UnlockAchievement(id);
}

} // namespace bulwark
