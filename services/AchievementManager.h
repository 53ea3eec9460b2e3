#pragma once
// Unlocks the game's achievements (services/Achievements.h) from what the game
// announces: a block destroyed, the score at each check, a volley's size as it starts,
// the health of the wave the player holds out against, and finished games (counted under
// "GamesPlayed"). Unlocks go to the game service while the player is signed in; a
// service that is signed out drops them, as an online one would.
//
// A persistent singleton: a later copy destroys only itself and leaves its object. It
// follows the scene singletons (GameStateManager, FieldManager) of each scene as they
// come and go.
#include "engine/Component.h"
#include "engine/EventList.h"
#include "engine/Object.h"
#include "engine/Signal.h"

#include <string_view>

namespace bulwark {

class FieldManager;
class GameStateManager;
class ScoreManager;

class AchievementManager : public engine::Component {
public:
    static constexpr const char* kGamesPlayedKey = "GamesPlayed";
    static constexpr int kVolleySize = 20;
    static constexpr int kWaveHealth = 50;
    static constexpr int kScore = 1000;
    static constexpr int kGames = 10;


    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Follow();
    void OnStateChanged();
    void Unlock(std::string_view id);

    bool owner_ = false;
    engine::Ref<GameStateManager> game_;
    engine::EventList<>::ListenerId stateListener_ = 0;
    engine::ScopedConnection gameOver_;
    engine::Ref<FieldManager> field_;
    engine::ScopedConnection blockDestroyed_;
    engine::Ref<ScoreManager> scores_;
    engine::ScopedConnection score_;
};

} // namespace bulwark
