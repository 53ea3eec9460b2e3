#pragma once
// The game service of this desktop: our own, local. A player profile (the name the
// player typed, "Player" until then) and an SQLite database of its own beside the
// preferences, gameservice.sqlite, holding board scores with their date and board id,
// the unlocked achievements with their date, and one row per finished game (score,
// blocks destroyed, longest volley, wave health) for the player's statistics. Boards and achievements are shown on the
// in-game LeaderboardScreen and AchievementsScreen of the World it serves (which owns it).
//
// Sign-in opens the database on a worker thread and completes on a later frame, from
// Pump. A file that is not a score book (damaged, cut short, a folder in its place) is
// moved aside as "<name>.corrupt-<time>" with a log line and a fresh one is made. The
// sign-in fails, saying why in SignInProblem, when the file cannot be opened or written
// (read-only) or stays locked by another program (or when forceSignInFailure is set).
//
// Several instances may share the file. Each game's entry is one upsert keyed by the
// game's id and the board, so a retried write, or the reports of a game resumed in
// another run, never make a second row. A write waits only a moment for another instance's lock;
// meanwhile the scores, unlocks and name are held and written together in one
// transaction by a later Pump, or by SignOut and the destructor, which wait longer.
// Instances playing together meet each other's locks all the time: a lock is reported
// (once, as a warning) only when held writes have waited kReportLockAfter. Every write commits at once (WAL, synchronous=FULL), so a killed
// game loses at most the write it was making; a score that cannot be kept is logged as
// an error with its value, never dropped silently. Names and board ids reach SQL only as
// bound parameters. Main thread only, apart from the worker, which touches nothing but
// its own connection until Pump takes it over.
#include "engine/services/GameService.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace bulwark {

namespace engine {
class Clock;
class World;
}

class LocalGameService final : public engine::GameService {
public:
    static constexpr std::size_t kNameLimit = 20;  // code points
    static constexpr const char* kDefaultName = "Player";
    static constexpr std::chrono::milliseconds kReportLockAfter{1000};

    struct Entry {
        std::string board;
        std::string name;
        std::int64_t score = 0;
        std::string date;  // local date, YYYY-MM-DD
    };

    LocalGameService(engine::World& world, std::filesystem::path file, std::shared_ptr<const engine::Clock> clock);
    ~LocalGameService() override;

    // Tests: every sign-in fails.
    bool forceSignInFailure = false;

    // A typed name made safe to keep and show: control characters dropped, spaces
    // trimmed, at most kNameLimit code points (invalid UTF-8 bytes dropped); empty gives
    // the default.
    static std::string CleanName(std::string_view typed);
    // Stored at once when signed in, else at the next sign-in.
    void SetPlayerName(std::string_view typed) override;
    const std::string& PlayerName() const { return name_; }

    // The best `limit` entries of a board (every board when empty), best first. A score
    // that is no number (edited by hand) is left out; one outside what a game can make
    // reads as the nearest such score (0 to 2^31 - 1).
    std::vector<Entry> TopScores(std::string_view board, int limit = 10) const;
    // Achievement ids with their unlock dates.
    std::vector<std::pair<std::string, std::string>> Unlocked() const;

    bool IsSignedIn() const override { return db_ != nullptr; }
    bool IsActive() const override { return active_; }
    void Activate(bool debugLogging) override;
    void SignIn(std::function<void(bool)> done) override;
    void SignOut() override;
    void ReportScore(std::int64_t score, std::string_view board, std::string_view game) override;
    void UnlockAchievement(std::string_view id) override;
    void ShowLeaderboards(std::string_view board) override;
    void ShowAchievements() override;
    void Pump() override;
    std::string SignInProblem() const override { return problem_; }
    // Each game's record is one upsert into the games table, held and written like scores.
    void RecordGame(const GameRecord& record, std::string_view game) override;
    std::optional<Statistics> PlayerStatistics() const override;

    // Writes what is held, waiting up to busyMs for another instance's lock. True when
    // nothing is held any more.
    bool Flush(int busyMs);
    bool HasHeldWrites() const {
        return heldName_ || !heldScores_.empty() || !heldUnlocks_.empty() || !heldGames_.empty();
    }

private:
    struct Attempt;
    struct HeldScore {
        std::string name;
        std::int64_t score = 0;
        std::string date;
    };
    std::string Today() const;
    // Logs every held write as lost (with why) and forgets them.
    void DropHeld(const std::string& why);
    void Close();

    engine::World& world_;
    std::filesystem::path file_;
    std::shared_ptr<const engine::Clock> clock_;
    sqlite3* db_ = nullptr;
    bool active_ = false;
    bool debugLogging_ = false;
    std::string name_ = kDefaultName;
    std::shared_ptr<Attempt> attempt_;  // a sign-in under way
    std::thread worker_;
    std::vector<std::function<void(bool)>> waiting_;
    std::string problem_;
    // Writes not yet in the file, by (game id, board) and by achievement id.
    std::map<std::pair<std::string, std::string>, HeldScore> heldScores_;
    std::map<std::string, std::string> heldUnlocks_;
    std::map<std::string, std::pair<GameRecord, std::string>> heldGames_;  // by game id: the record, its date
    bool heldName_ = false;
    bool reportedLock_ = false;
    std::chrono::steady_clock::time_point heldSince_;  // the first lock the held writes met
    int pumps_ = 0;
};

} // namespace bulwark
