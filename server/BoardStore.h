// The board's data in Redis: players, token hashes, boards as sorted sets, a player's
// submissions and achievements. Every key carries a hash tag ({...}) naming the unit
// that must stay on one shard behind the proxy: a board with its daily boards and
// submissions, a player with its achievements, a token hash.
// A submission's record is a JSON string, claimed by one SET NX; settling it, which
// touches several keys of its unit, is one Lua script. No operation spans two units.
//
// Each operation is a coroutine on the caller's io_context (RunHere runs one from a
// plain thread). Throws StoreUnavailable when Redis cannot be reached; callers answer 503.
#pragma once

#include "server/RedisPool.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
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
    static constexpr std::size_t kRememberedTokens = 100000;

    struct Created {
        std::string id;
        std::string token;
    };
    net::awaitable<Created> CreatePlayer(const std::string& name);

    // The player a token belongs to. A token never changes hands, so its player is
    // remembered here: a known token costs no trip to Redis.
    net::awaitable<std::optional<std::string>> Authenticate(const std::string& token);
    net::awaitable<std::optional<std::string>> PlayerName(const std::string& id);

    net::awaitable<SubmitOutcome> RecordSubmission(const std::string& board, const std::string& player, const std::string& key,
                                   std::int64_t score, const std::string& version, const std::string& day);
    net::awaitable<std::optional<SubmissionInfo>> Submission(const std::string& board, const std::string& player,
                                             const std::string& key);
    net::awaitable<std::vector<SubmissionInfo>> PendingSubmissions(const std::string& board, const std::string& player);
    // Settles a pending submission; a verified one enters the board and its day's
    // board (the best score kept). False when it was already settled.
    net::awaitable<bool> Settle(const std::string& board, const std::string& player, const std::string& key,
                const std::string& day, bool verified, const std::string& reason);

    // day empty: the all-time board.
    net::awaitable<std::vector<BoardEntry>> Top(const std::string& board, const std::string& day, int count);
    net::awaitable<std::vector<BoardEntry>> Around(const std::string& board, const std::string& day, const std::string& player,
                                   int count);
    net::awaitable<std::optional<Standing>> StandingOf(const std::string& board, const std::string& day, const std::string& player);

    net::awaitable<bool> Unlock(const std::string& player, const std::string& achievement);
    net::awaitable<std::vector<std::string>> Achievements(const std::string& player);

    net::awaitable<bool> Ping();

private:
    net::awaitable<std::vector<BoardEntry>> Range(AsyncRedisConnection& c, const std::string& key, std::int64_t start, int count);

    RedisPool& pool_;
    std::mutex tokensMutex_;
    std::unordered_map<std::string, std::string> tokens_;  // token hash -> player id
};

}  // namespace bulwark::board
