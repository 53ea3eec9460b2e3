// The board's data in Redis: players, token hashes, boards as sorted sets, a player's
// submissions and achievements. Every key carries a hash tag ({...}) naming the unit
// that must stay on one shard behind the proxy: a board with its daily boards and
// submissions, a player with its achievements, a token hash with its rate counter.
// Operations that touch several keys of one unit run as one Lua script (atomic, and
// one round trip); none spans two units.
//
// Throws StoreUnavailable when Redis cannot be reached; callers answer 503.
#pragma once

#include "server/RedisPool.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bulwark::board {

struct BoardEntry {
    std::int64_t rank = 0;  // 1 = best
    std::string player;
    std::string name;
    std::int64_t score = 0;
};

struct Standing {
    std::int64_t rank = 0;
    std::int64_t score = 0;
};

struct SubmissionInfo {
    std::string key;
    std::int64_t score = 0;
    std::string status;  // pending, verified, rejected
    std::string reason;  // why it was rejected
    std::string day;
    std::string version;
};

struct SubmitOutcome {
    bool created = false;  // false: the key was seen before (a retry)
    SubmissionInfo submission;
};

class BoardStore {
public:
    explicit BoardStore(RedisPool& pool) : pool_(pool) {}

    // How long a day's board stays readable after its day.
    static constexpr int kDayBoardSeconds = 8 * 24 * 3600;
    // How long a decided submission can still be looked up by its key.
    static constexpr int kDecidedSubmissionSeconds = 30 * 24 * 3600;

    struct Created {
        std::string id;
        std::string token;
    };
    Created CreatePlayer(const std::string& name);

    struct Auth {
        std::string id;
        std::int64_t requestsThisSecond = 0;
    };
    // The player a token belongs to, counting the request against the player's budget.
    std::optional<Auth> Authenticate(const std::string& token);
    std::optional<std::string> PlayerName(const std::string& id);

    SubmitOutcome RecordSubmission(const std::string& board, const std::string& player, const std::string& key,
                                   std::int64_t score, const std::string& version, const std::string& day);
    std::optional<SubmissionInfo> Submission(const std::string& board, const std::string& player,
                                             const std::string& key);
    std::vector<SubmissionInfo> PendingSubmissions(const std::string& board, const std::string& player);
    // Settles a pending submission; a verified one enters the board and its day's
    // board (the best score kept). False when it was already settled.
    bool Settle(const std::string& board, const std::string& player, const std::string& key,
                const std::string& day, bool verified, const std::string& reason);

    // day empty: the all-time board.
    std::vector<BoardEntry> Top(const std::string& board, const std::string& day, int count);
    std::vector<BoardEntry> Around(const std::string& board, const std::string& day, const std::string& player,
                                   int count);
    std::optional<Standing> StandingOf(const std::string& board, const std::string& day, const std::string& player);

    bool Unlock(const std::string& player, const std::string& achievement);
    std::vector<std::string> Achievements(const std::string& player);

    bool Ping();

private:
    std::vector<BoardEntry> Range(SharedRedisConnection& c, const std::string& key, std::int64_t start, int count);

    RedisPool& pool_;
};

}  // namespace bulwark::board
