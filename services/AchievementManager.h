#pragma once
// Unlocks the game's achievements (services/Achievements.h) from what the game
// announces: a block destroyed, the score at each check, a volley's size as it starts,
// the health of the wave the player holds out against, and finished games (counted under
// "GamesPlayed"). Unlocks go to the game service while the player is signed in; a
// service that is signed out drops them, as an online one would.
//
// A persistent singleton: a later copy destroys only itself and leaves its object. It
// hears the game's announcements on its World's dispatcher, whichever scene makes them.
#include "engine/Component.h"
#include "engine/Signal.h"
#include "game/GameStateManager.h"

#include <string_view>

namespace bulwark {

class AchievementManager : public engine::Component {
public:
    static constexpr const char* kGamesPlayedKey = "GamesPlayed";
    static constexpr int kVolleySize = 20;
    static constexpr int kWaveHealth = 50;
    static constexpr int kScore = 1000;
    static constexpr int kGames = 10;


    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnStateChanged(GameStateManager::GameState state);
    void Unlock(std::string_view id);

    bool owner_ = false;
    engine::ScopedConnection stateChanged_, gameOver_, blockDestroyed_, score_;
};

} // namespace bulwark
