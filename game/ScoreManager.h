#pragma once
// The running game's score and the best score ever, stored under "Highscore". A
// persistent singleton: the first copy survives scene loads, later copies destroy their
// object. Every scene load resets the score and the highscore streak and begins a game
// with an id of its own (a resumed game takes its saved one back). At every game
// state change TryToSetNewHighscore stores a new best, counts the streak that tells the
// rate prompt whether the moment is good, switches the new-highscore labels, and
// reports the score to the leaderboard when the player is signed in.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Signal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bulwark {

class ScoreText;
class HighscoreText;
class NewHighscoreText;

class ScoreManager : public engine::Component {
public:
    static constexpr const char* kHighscoreKey = "Highscore";


    // runtime
    std::int32_t score = 0;
    std::int32_t highscore = 0;
    std::int32_t currentHighscoreStreak = 0;
    // The game's score and record go to the game service under it.
    std::string gameId = engine::UniqueId();
    // settings
    std::string leaderboardID;
    std::int32_t highscoreStreakForRatePanel = 3;
    std::int32_t minimumScoreForRatePanel = 10000;

    void IncreaseScore(int value);
    void TryToSetNewHighscore();
    void UpdateScoreTexts();
    void UpdateHighScoreTexts();
    void OnSceneLoaded(const std::string& scene);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<ScoreText*> allScoreTexts;          // found at the last update
    std::vector<HighscoreText*> allHighscoreTexts;  // found at the last update
    std::vector<NewHighscoreText*> newHighscoreTexts_;  // scratch
    bool owner_ = false;  // this copy won the Instance slot
    engine::ScopedConnection sceneLoaded_;
};

// Announced on the World's dispatcher, in this order within TryToSetNewHighscore:
// a new best was stored (the best, the streak it makes) ...
struct NewHighscoreStored {
    using Owner = ScoreManager;
    std::int32_t highscore;
    std::int32_t streak;
};
// ... which marks a good (true) or bad (false) time to ask for a rating ...
struct RateTimeMarked {
    using Owner = ScoreManager;
    bool goodTime;
};
// ... and at every check the score for the board named leaderboardID, of the game
// gameId; the game service reports it when the player is signed in.
struct ScoreForLeaderboard {
    using Owner = ScoreManager;
    std::int32_t score;
    const std::string& board;
    const std::string& game;
};

} // namespace bulwark
