#pragma once
// Counts the game in play for the player's statistics (blocks destroyed, the most one
// volley destroyed) and hands the finished game to the game service's RecordGame at
// GameOver, with its score and the wave health it reached, under the game's id (so a
// resumed game is one game in the statistics). A persistent singleton; a
// new game (a new GameStateManager) starts the counts again, and a resumed game brings
// its counts back (Restore).
#include "engine/Component.h"
#include "engine/Signal.h"

#include <cstdint>

namespace bulwark {

class GameStateManager;

class GameTally : public engine::Component {
public:
    std::int32_t blocksDestroyed() const { return blocks_; }
    std::int32_t longestVolley() const { return longest_; }
    // The counts of a resumed game so far.
    void Restore(std::int32_t blocksDestroyed, std::int32_t longestVolley);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Follow();  // starts the counts again when another game is in play
    void OnStateChanged(int state);
    void RecordGame();

    const GameStateManager* game_ = nullptr;  // compared, never followed
    std::int32_t blocks_ = 0, volley_ = 0, longest_ = 0;
    bool recorded_ = false;  // this game's record is handed over
    bool owner_ = false;
    engine::ScopedConnection blockDestroyed_, stateChanged_;
};

} // namespace bulwark
