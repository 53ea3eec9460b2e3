#pragma once
// The game service: the player's sign-in, score boards and achievements.
//
// Contract:
// - Main thread only. SignIn never completes inside the call: its callback runs on a
//   later frame, from Pump (the World calls it once per frame, at its start). A
//   failure (no service, storage unusable or busy) is a callback with false and a log
//   line; nothing throws.
// - The service owns its storage; callers hold no handles into it.
// - Reports, unlocks and screens while signed out are dropped.
// - ReportScore's `game` is the id of the game a score belongs to (made when the game
//   begins, kept in its save): reports of one game replace each other (the higher
//   stays), so a game leaves one entry however often it reports, in however many runs
//   it was played. A service that keeps only a player's best may ignore it.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bulwark::engine {

class GameService {
public:
    virtual ~GameService() = default;

    virtual bool IsSignedIn() const = 0;
    // Whether this service is the active social platform (Activate was called).
    virtual bool IsActive() const = 0;
    virtual void Activate(bool debugLogging) = 0;
    virtual void SignIn(std::function<void(bool success)> done) = 0;
    virtual void SignOut() = 0;
    virtual void ReportScore(std::int64_t score, std::string_view board, std::string_view game) = 0;
    virtual void UnlockAchievement(std::string_view id) = 0;
    // An empty board shows every board.
    virtual void ShowLeaderboards(std::string_view board) = 0;
    virtual void ShowAchievements() = 0;
    // Delivers finished sign-ins. Called once per frame.
    virtual void Pump() = 0;
    // After a failed sign-in: what to tell the player, in a sentence or two; empty when
    // the service has nothing better than its general failure text.
    virtual std::string SignInProblem() const { return {}; }
    // The name the player typed for the boards; a service without names ignores it.
    virtual void SetPlayerName(std::string_view /*typed*/) {}
    // A finished game's replay (the bytes of a replay file) and the score it reached,
    // handed over after that game's last report. A service whose board checks scores by
    // replaying them sends it with the game's reports; the others ignore it.
    virtual void AttachReplay(std::span<const std::uint8_t> /*replay*/, std::int64_t /*score*/) {}
    // True while reports are on their way to a server that is answering: the game may
    // pump a moment longer before it closes. False when nothing waits or the server is
    // away (what waits then is kept for the next run).
    virtual bool Sending() const { return false; }

    // The player's own record of finished games, for a statistics screen. A service that
    // keeps one stores each game (by its id) once (a retried record replaces itself); while signed
    // out a record is dropped, as reports are, and Statistics gives nothing. A service
    // that keeps none ignores both.
    struct GameRecord {
        std::int64_t score = 0;
        std::int32_t blocksDestroyed = 0;
        std::int32_t longestVolley = 0;  // most blocks one volley destroyed
        std::int32_t waveHealth = 0;     // the health waves had reached
    };
    struct Statistics {
        std::int64_t games = 0;
        std::int64_t best = 0;
        double average = 0;
        std::int64_t blocksDestroyed = 0;
        std::int32_t longestVolley = 0;
        std::int32_t highestWave = 0;
    };
    virtual void RecordGame(const GameRecord& /*record*/, std::string_view /*game*/) {}
    virtual std::optional<Statistics> PlayerStatistics() const { return std::nullopt; }
};

// Keeps everything in memory and records what it was asked; a sign-in completes at the
// next Pump with `signInSucceeds`. For tests.
class RecordingGameService final : public GameService {
public:
    struct Report {
        std::int64_t score;
        std::string board;
        std::string game;
    };

    bool signInSucceeds = true;
    std::string signInProblem;  // SignInProblem after a failure
    bool signedIn = false;
    bool active = false;
    int signInRequests = 0;
    std::vector<Report> reports;
    std::vector<std::string> unlocked;
    std::vector<std::string> screens;  // "leaderboards:<board>" or "achievements"

    bool IsSignedIn() const override { return signedIn; }
    bool IsActive() const override { return active; }
    void Activate(bool) override { active = true; }
    void SignIn(std::function<void(bool)> done) override;
    void SignOut() override { signedIn = false; }
    void ReportScore(std::int64_t score, std::string_view board, std::string_view game) override;
    void UnlockAchievement(std::string_view id) override;
    void ShowLeaderboards(std::string_view board) override;
    void ShowAchievements() override;
    void Pump() override;
    std::string SignInProblem() const override { return signedIn ? std::string() : signInProblem; }

private:
    std::vector<std::function<void(bool)>> pending_;
};

} // namespace bulwark::engine
