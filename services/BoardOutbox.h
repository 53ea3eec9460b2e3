#pragma once
// The online board's side of the player's data folder: an SQLite file (board.sqlite)
// that only its owner may read, since it holds the player's token. Per board server:
// the player's account (id, token) and an outbox of scores and unlocks, each with the
// idempotency key it is sent under, kept until the server has answered for it and then
// as the player's own record of what the board made of it (pending, verified or
// rejected with the reason). The name typed for the boards is kept once, for every
// server.
//
// A score's replay is kept only until the server has taken it. Every write commits at
// once; a file that is not ours (damaged, cut short) is moved aside and a fresh one
// made. Main thread only; statements are parameterised.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace bulwark {

class BoardOutbox {
public:
    struct Account {
        std::string player;  // the server's id for the player
        std::string token;   // never logged
    };
    enum class Kind { Score, Unlock };
    struct Item {
        std::string key;  // the idempotency key
        Kind kind = Kind::Score;
        std::string board;        // the server's board name (scores)
        std::int64_t score = 0;   // scores
        std::string replay;       // scores, until taken: the replay file's bytes
        std::string achievement;  // unlocks
        std::string state;        // queued (not yet taken), pending, verified, rejected, done (unlocks)
        std::string reason;       // rejected: the server's words
    };

    BoardOutbox() = default;
    ~BoardOutbox();
    BoardOutbox(const BoardOutbox&) = delete;
    BoardOutbox& operator=(const BoardOutbox&) = delete;

    // Opens the file, making it (owner read and write only) when it is not there. False
    // with why when it cannot be opened or written.
    bool Open(const std::filesystem::path& file, std::string& why);
    bool IsOpen() const { return db_ != nullptr; }

    std::optional<Account> AccountFor(const std::string& server) const;
    // Keeps the account unless another run on this folder kept one first, and returns
    // the one kept (none when the file cannot be written): runs that start at once each
    // make a player, and all play as the first.
    std::optional<Account> KeepAccount(const std::string& server, const Account& account);
    // Only that player's: another run may have kept a new one meanwhile.
    bool ForgetAccount(const std::string& server, const std::string& player);
    std::string Name() const;  // empty when none was typed
    bool SaveName(const std::string& name);

    // False when it could not be kept (logged with the score). An item whose key is
    // already there is left as it is.
    bool Add(const std::string& server, const Item& item);
    // The oldest item not yet taken by the server.
    std::optional<Item> NextToSend(const std::string& server) const;
    // Scores taken and not yet decided, oldest first.
    std::vector<Item> Undecided(const std::string& server) const;
    // The player's scores on a board that are not verified yet (queued or pending).
    std::vector<Item> Unverified(const std::string& server, const std::string& board) const;
    // Every achievement unlocked, sent or not.
    std::vector<std::string> Unlocked(const std::string& server) const;
    std::size_t CountWaiting(const std::string& server) const;  // queued
    // The board of the player's latest score; empty when there is none.
    std::string LatestBoard(const std::string& server) const;
    // The server's answer for an item; a taken score's replay is dropped.
    bool SetState(const std::string& server, const std::string& key, const std::string& state,
                  const std::string& reason = {});

private:
    sqlite3* db_ = nullptr;
};

} // namespace bulwark
