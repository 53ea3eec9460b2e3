#pragma once
// The game service of the shared online board (server/; `--board URL`). The player's
// account, scores and unlocks live on the board; the data folder keeps a BoardOutbox
// (board.sqlite, owner-only) with the account's token and everything not yet sent.
//
// - Sign-in with a known account succeeds at the next Pump, online or not, and the
//   session is checked in the background; without one the board makes the player (the
//   name typed, "Player" until then), and a board that does not answer fails the
//   sign-in with SignInProblem saying so. A token the board no longer knows is
//   forgotten and a new player made; the token is never logged. A World of a --jobs
//   run (RunConfig::boardMakesPlayer off) makes no player: without the run's stored
//   account it is not signed in, and when the board has lost it, what it plays waits
//   here for the next run.
// - A game's score goes out with its replay (AttachReplay) and the board's verifier
//   decides: the game's best report per board is queued with an idempotency key made
//   from the game's id and the board, kept until the board has answered for it, and
//   retried with the same key (with a growing pause, Timing) while the board does not
//   answer, in this run or the next; so none is lost and none counted twice. A refusal (a bad value, a replay too large)
//   is kept as the score's rejection with the board's reason. Taken scores are asked
//   after now and then until the verifier has decided.
// - Board ids pass through (a daily "daily-YYYY-MM-DD" too); an id the board cannot take
//   as it is becomes its nearest board name (BoardName). Shown without a board id (every
//   board), the leaderboard is the board the player played on last.
// - The leaderboard screen shows the board's top ten, the player's neighbourhood when
//   the player is not among them, and the player's scores not verified yet, marked.
// - Addresses: https with the certificate checked (the system's store, or caFile);
//   plain http only to this machine (AddressProblem).
//
// Main thread only; requests go through World::services().http and finish in Pump.
#include "engine/Object.h"
#include "engine/services/GameService.h"
#include "engine/services/HttpClient.h"
#include "services/BoardOutbox.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bulwark {

namespace engine {
class World;
}

class OnlineGameService final : public engine::GameService {
public:
    static constexpr int kTopCount = 10;
    static constexpr int kAroundCount = 5;
    struct Timing {
        std::chrono::milliseconds firstRetry{1000};  // doubled after each try the board does not answer ...
        std::chrono::milliseconds lastRetry{60'000};  // ... up to this
        std::chrono::milliseconds pollEvery{3000};    // asking after a taken score's verdict
    };

    // `server`: the board's root address (AddressProblem must have passed it).
    OnlineGameService(engine::World& world, std::filesystem::path file, std::string server, std::string caFile = {});
    ~OnlineGameService() override;

    Timing timing;  // tests shorten it

    // Why `url` cannot be the board's address, or empty: http or https, a host, no user
    // name, query or fragment; plain http only to localhost, 127.0.0.0/8 or ::1.
    static std::string AddressProblem(std::string_view url);
    // A game's board id as the board's name for it: lower case, characters other than
    // a-z, 0-9, _ and - as '-', at most 32.
    static std::string BoardName(std::string_view board);

    const std::string& PlayerName() const { return name_; }
    std::string PlayerId() const { return account_ ? account_->player : std::string(); }
    const BoardOutbox& Outbox() const { return outbox_; }
    const std::string& Server() const { return server_; }

    // A sign-in asked for and not settled: its answer not yet handed out, or the board
    // still asked to check the session or to make the player.
    bool SigningIn() const { return step_ != SignInStep::None || answer_.has_value(); }

    bool IsSignedIn() const override { return signedIn_; }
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
    void SetPlayerName(std::string_view typed) override;
    void AttachReplay(std::span<const std::uint8_t> replay, std::int64_t score) override;
    bool Sending() const override;

private:
    using Clock = std::chrono::steady_clock;
    enum class SignInStep { None, CreatePlayer, CheckSession };
    enum class CallKind { None, Send, Poll };

    engine::HttpGet Request(const std::string& path, bool withToken) const;
    void StartSignInCall(SignInStep step);
    void TakeSignInAnswer();
    void StartNextCall();
    void TakeCallAnswer();
    void TakeBoardAnswers();
    void TakeAchievementsAnswer();
    // The board did not answer (why) / answered again.
    void Away(const std::string& why);
    void Answering();
    void AccountLost();

    engine::World& world_;
    std::filesystem::path file_;
    std::string server_;  // without a trailing '/'
    std::string caFile_;
    BoardOutbox outbox_;
    std::optional<BoardOutbox::Account> account_;
    std::string name_;
    bool nameTyped_ = false;  // SetPlayerName before the file was open
    bool signedIn_ = false;
    bool active_ = false;
    bool debugLogging_ = false;
    std::string problem_;

    std::vector<std::function<void(bool)>> waiting_;
    std::optional<bool> answer_;  // a sign-in's outcome, handed to waiting_ at the next Pump
    SignInStep step_ = SignInStep::None;
    engine::HttpRequest signInCall_;

    CallKind callKind_ = CallKind::None;
    BoardOutbox::Item callItem_;
    engine::HttpRequest call_;
    bool away_ = false;
    std::chrono::milliseconds backoff_{0};  // 0: timing.firstRetry
    Clock::time_point retryAt_{};
    Clock::time_point pollAt_{};
    std::size_t pollTurn_ = 0;

    // The reports of the game under way, best per board, until its replay comes.
    std::string game_;
    std::map<std::string, std::int64_t> playScores_;
    std::string lastBoard_;

    // A leaderboard screen being filled.
    bool boardAsked_ = false;
    std::string boardShown_;
    engine::HttpRequest top_, around_;
    bool achievementsAsked_ = false;
    engine::HttpRequest achievements_;
};

} // namespace bulwark
