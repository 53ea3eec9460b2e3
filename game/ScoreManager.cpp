/*
 * Holds the score and the best score and pushes them to whatever labels the scene has. Awake
 * decides which copy is the owner, and only the owner listens for scene loads, which start a new
 * game. IncreaseScore changes the score; TryToSetNewHighscore compares it with the best, stores it
 * and announces the outcome.
 */
#include "game/ScoreManager.h"

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "game/HighscoreText.h"
#include "game/NewHighscoreText.h"
#include "game/ScoreText.h"

#include <algorithm>
#include <limits>

namespace bulwark {

namespace {
// Only the value read is corrected; the stored one stays negative until a better score replaces
// it.
std::int32_t ReadHighscore(engine::PreferenceStore& prefs) {
    const int stored = prefs.GetInt(ScoreManager::kHighscoreKey, 0);
    if (stored < 0) {
        engine::Log::Warning("ScoreManager: stored highscore " + std::to_string(stored) + " is negative; reading it as 0");
        return 0;
    }
    return stored;
}
} // namespace

void ScoreManager::Awake() {
    if (!world().ClaimPersistent(*this)) return;
    owner_ = true;
    highscore = ReadHighscore(world().prefs());
    UpdateHighScoreTexts();
}

void ScoreManager::OnEnable() {
    // Awake must have run first: a copy that lost the claim has owner_ false and never connects,
    // so it cannot react to scene loads.
    if (owner_)
        sceneLoaded_ = world().events().Connect<engine::SceneLoaded>(
            [this](const engine::SceneLoaded& e) { OnSceneLoaded(e.name); });
}

void ScoreManager::OnDisable() { sceneLoaded_.Disconnect(); }

void ScoreManager::OnSceneLoaded(const std::string&) {
    UpdateHighScoreTexts();  // shows the best held so far
    score = 0;
    currentHighscoreStreak = 0;
    gameId = engine::UniqueId();
    highscore = ReadHighscore(world().prefs());
}

// The sum is taken in 64 bits and then clamped: 2147483600 plus 100 gives 2147483647.
void ScoreManager::IncreaseScore(int value) {
    // Saturate rather than wrap: a wrapped score would read as a loss.
    const std::int64_t sum = static_cast<std::int64_t>(score) + value;
    score = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
    UpdateScoreTexts();
}

void ScoreManager::UpdateScoreTexts() {
    // The labels are searched for afresh each time, so no pointer from an earlier scene is used.
    allScoreTexts.clear();
    world().FindObjectsOfType(allScoreTexts);
    for (ScoreText* t : allScoreTexts) t->UpdateText(score);
}

void ScoreManager::UpdateHighScoreTexts() {
    allHighscoreTexts.clear();
    world().FindObjectsOfType(allHighscoreTexts);
    for (HighscoreText* t : allHighscoreTexts) t->UpdateText(highscore);
}

void ScoreManager::TryToSetNewHighscore() {
    auto& labels = newHighscoreTexts_;
    labels.clear();
    world().FindObjectsOfType(labels);
    // Another instance on the same data may have stored a higher best since this one
    // read it: the store keeps the higher one, and that is the best shown from now on.
    const engine::PreferenceStore::Raise stored =
        score > highscore ? world().prefs().RaiseInt(kHighscoreKey, score)
                          : engine::PreferenceStore::Raise{false, highscore};
    // Say this copy knows 100 and the score is 150. If the store holds 200, nothing is raised and
    // highscore becomes 200; if it holds 120, the score is stored and the streak grows.
    if (!stored.raised && stored.best > highscore) highscore = stored.best;
    if (stored.raised) {
        highscore = score;
        ++currentHighscoreStreak;
        world().events().Emit<NewHighscoreStored>({}, {highscore, currentHighscoreStreak});
        // With the defaults, the third raise in a game marks a good time if the score is at least
        // 10000. A check without a raise leaves the streak as it is.
        const bool goodTime =
            currentHighscoreStreak >= highscoreStreakForRatePanel && score >= minimumScoreForRatePanel;
        world().events().Emit<RateTimeMarked>({}, {goodTime});
        for (NewHighscoreText* t : labels) t->ShowNewHighscoreText();
    } else {
        for (NewHighscoreText* t : labels) t->HideNewHighscoreText();
    }
    world().events().Emit<ScoreForLeaderboard>({}, {score, leaderboardID, gameId});
}

} // namespace bulwark
