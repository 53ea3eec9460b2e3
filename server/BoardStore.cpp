#include "server/BoardStore.h"

#include "server/Token.h"

#include <algorithm>
#include <ctime>

namespace bulwark::board {

namespace {

std::string TokenKey(const std::string& hash) { return "tok:{" + hash + "}"; }
std::string PlayerKey(const std::string& id) { return "player:{" + id + "}"; }
std::string AchievementsKey(const std::string& id) { return "ach:{" + id + "}"; }
std::string BoardKey(const std::string& board, const std::string& day) {
    return day.empty() ? "board:{" + board + "}" : "day:{" + board + "}:" + day;
}
std::string SubmissionKey(const std::string& board, const std::string& player, const std::string& key) {
    return "sub:{" + board + "}:" + player + ":" + key;
}
std::string PendingKey(const std::string& board, const std::string& player) {
    return "pending:{" + board + "}:" + player;
}

std::string Now() { return std::to_string(static_cast<long long>(std::time(nullptr))); }

std::int64_t ToInt(const Reply& r) {
    if (r.type == Reply::Type::Integer) return r.integer;
    if (r.type == Reply::Type::String) {
        try {
            return static_cast<std::int64_t>(std::stod(r.str));
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

void ThrowOnError(const Reply& r) {
    if (r.IsError()) throw std::runtime_error("redis: " + r.str);
}

// KEYS: submission, pending set. ARGV: player, score, version, day, key, now.
constexpr const char* kSubmitLua = R"(
if redis.call('EXISTS', KEYS[1]) == 1 then
  local f = redis.call('HMGET', KEYS[1], 'score', 'status', 'reason', 'day', 'version')
  return {0, f[1], f[2], f[3] or '', f[4], f[5]}
end
redis.call('HSET', KEYS[1], 'player', ARGV[1], 'score', ARGV[2], 'version', ARGV[3], 'day', ARGV[4],
           'status', 'pending', 'reason', '', 'created', ARGV[6])
redis.call('SADD', KEYS[2], ARGV[5])
return {1, ARGV[2], 'pending', '', ARGV[4], ARGV[3]})";

// KEYS: submission, pending set, board, the day's board.
// ARGV: status, reason, key, day-board seconds, decided-submission seconds.
constexpr const char* kSettleLua = R"(
local f = redis.call('HMGET', KEYS[1], 'status', 'player', 'score')
if f[1] ~= 'pending' then return 0 end
redis.call('HSET', KEYS[1], 'status', ARGV[1], 'reason', ARGV[2])
redis.call('SREM', KEYS[2], ARGV[3])
redis.call('EXPIRE', KEYS[1], ARGV[5])
if ARGV[1] == 'verified' then
  redis.call('ZADD', KEYS[3], 'GT', f[3], f[2])
  redis.call('ZADD', KEYS[4], 'GT', f[3], f[2])
  redis.call('EXPIRE', KEYS[4], ARGV[4])
end
return 1)";

// A script sent by its digest; the whole text goes only to a Redis that does not know
// it yet (a fresh or restarted one, or a shard that has not run it).
struct Script {
    explicit Script(const char* lua) : text(lua), sha(Sha1Hex(lua)) {}
    std::string_view text;
    std::string sha;

    // args: the key count, the keys, the arguments; copied before this returns.
    template <class... Args>
    net::awaitable<Reply> Run(AsyncRedisConnection& c, const Args&... args) const {
        return Run(c, std::vector<std::string>{"EVALSHA", sha, std::string(args)...});
    }
    net::awaitable<Reply> Run(AsyncRedisConnection& c, std::vector<std::string> owned) const {
        std::vector<std::string_view> command(owned.begin(), owned.end());
        Reply r = co_await c.Command(command);
        if (!r.IsError() || r.str.rfind("NOSCRIPT", 0) != 0) co_return r;
        command[0] = "EVAL";
        command[1] = text;
        co_return co_await c.Command(command);
    }
};

const Script& SubmitScript() {
    static const Script s(kSubmitLua);
    return s;
}
const Script& SettleScript() {
    static const Script s(kSettleLua);
    return s;
}

SubmissionInfo FromFields(const std::string& key, const std::vector<Reply>& f, std::size_t first) {
    SubmissionInfo s;
    s.key = key;
    s.score = ToInt(f[first]);
    s.status = f[first + 1].str;
    s.reason = f[first + 2].str;
    s.day = f[first + 3].str;
    s.version = f[first + 4].str;
    return s;
}

}  // namespace

net::awaitable<BoardStore::Created> BoardStore::CreatePlayer(const std::string& name) {
    Created created{NewPlayerId(), NewToken()};
    auto& c = *co_await pool_.Take();
    const std::string player = PlayerKey(created.id);
    const std::string now = Now();
    // Player first: a token never points at a player that is not there.
    ThrowOnError(co_await c.Command("HSET", player, "name", name, "created", now));
    const std::string token = TokenKey(Sha256Hex(created.token));
    ThrowOnError(co_await c.Command("SET", token, created.id));
    co_return created;
}

net::awaitable<std::optional<std::string>> BoardStore::Authenticate(const std::string& token) {
    const std::string hash = Sha256Hex(token);
    {
        std::lock_guard lock(tokensMutex_);
        if (const auto it = tokens_.find(hash); it != tokens_.end()) co_return it->second;
    }
    const std::string key = TokenKey(hash);
    auto& c = *co_await pool_.Take();
    const Reply r = co_await c.Command("GET", key);
    ThrowOnError(r);
    // Unknown tokens are not remembered: one may be made on another server meanwhile.
    if (r.IsNil()) co_return std::nullopt;
    std::lock_guard lock(tokensMutex_);
    // A bound on memory: a flood of players only costs a trip to Redis each afterwards.
    if (tokens_.size() >= kRememberedTokens) tokens_.clear();
    tokens_.emplace(hash, r.str);
    co_return r.str;
}

net::awaitable<std::optional<std::string>> BoardStore::PlayerName(const std::string& id) {
    const std::string key = PlayerKey(id);
    auto& c = *co_await pool_.Take();
    const Reply r = co_await c.Command("HGET", key, "name");
    ThrowOnError(r);
    if (r.IsNil()) co_return std::nullopt;
    co_return r.str;
}

net::awaitable<SubmitOutcome> BoardStore::RecordSubmission(const std::string& board, const std::string& player,
                                                           const std::string& key, std::int64_t score,
                                                           const std::string& version, const std::string& day) {
    const std::string submission = SubmissionKey(board, player, key);
    const std::string pending = PendingKey(board, player);
    const std::string points = std::to_string(score);
    const std::string now = Now();
    auto& c = *co_await pool_.Take();
    const Reply r =
        co_await SubmitScript().Run(c, "2", submission, pending, player, points, version, day, key, now);
    ThrowOnError(r);
    if (r.elements.size() != 6) throw std::runtime_error("redis: unexpected reply to a submission");
    co_return SubmitOutcome{ToInt(r.elements[0]) == 1, FromFields(key, r.elements, 1)};
}

net::awaitable<std::optional<SubmissionInfo>> BoardStore::Submission(const std::string& board,
                                                                     const std::string& player,
                                                                     const std::string& key) {
    const std::string submission = SubmissionKey(board, player, key);
    auto& c = *co_await pool_.Take();
    const Reply r = co_await c.Command("HMGET", submission, "score", "status", "reason", "day", "version");
    ThrowOnError(r);
    if (r.elements.size() != 5 || r.elements[1].IsNil()) co_return std::nullopt;
    co_return FromFields(key, r.elements, 0);
}

net::awaitable<std::vector<SubmissionInfo>> BoardStore::PendingSubmissions(const std::string& board,
                                                                           const std::string& player) {
    const std::string pending = PendingKey(board, player);
    auto& c = *co_await pool_.Take();
    const Reply keys = co_await c.Command("SMEMBERS", pending);
    ThrowOnError(keys);
    std::vector<std::string> names;
    std::vector<std::vector<std::string_view>> commands;
    for (const auto& k : keys.elements) names.push_back(SubmissionKey(board, player, k.str));
    for (const auto& n : names) commands.push_back({"HMGET", n, "score", "status", "reason", "day", "version"});
    std::vector<SubmissionInfo> out;
    if (commands.empty()) co_return out;
    const auto replies = co_await c.Pipeline(commands);
    for (std::size_t i = 0; i < replies.size(); ++i)
        if (replies[i].elements.size() == 5 && !replies[i].elements[1].IsNil())
            out.push_back(FromFields(keys.elements[i].str, replies[i].elements, 0));
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    co_return out;
}

net::awaitable<bool> BoardStore::Settle(const std::string& board, const std::string& player, const std::string& key,
                                        const std::string& day, bool verified, const std::string& reason) {
    const std::string submission = SubmissionKey(board, player, key);
    const std::string pending = PendingKey(board, player);
    const std::string all = BoardKey(board, "");
    const std::string daily = BoardKey(board, day);
    const std::string dayLife = std::to_string(kDayBoardSeconds);
    const std::string decidedLife = std::to_string(kDecidedSubmissionSeconds);
    auto& c = *co_await pool_.Take();
    const Reply r = co_await SettleScript().Run(c, "4", submission, pending, all, daily,
                                                    verified ? "verified" : "rejected", reason, key, dayLife,
                                                    decidedLife);
    ThrowOnError(r);
    co_return ToInt(r) == 1;
}

net::awaitable<std::vector<BoardEntry>> BoardStore::Range(AsyncRedisConnection& c, const std::string& key,
                                                          std::int64_t start, int count) {
    std::vector<BoardEntry> out;
    if (count <= 0) co_return out;
    const std::string first = std::to_string(start);
    const std::string last = std::to_string(start + count - 1);
    const Reply r = co_await c.Command("ZREVRANGE", key, first, last, "WITHSCORES");
    ThrowOnError(r);
    std::vector<std::string> playerKeys;
    for (std::size_t i = 0; i + 1 < r.elements.size(); i += 2) {
        BoardEntry e;
        e.rank = start + static_cast<std::int64_t>(i / 2) + 1;
        e.player = r.elements[i].str;
        e.score = ToInt(r.elements[i + 1]);
        out.push_back(std::move(e));
        playerKeys.push_back(PlayerKey(out.back().player));
    }
    std::vector<std::vector<std::string_view>> commands;
    for (const auto& k : playerKeys) commands.push_back({"HGET", k, "name"});
    if (commands.empty()) co_return out;
    const auto names = co_await c.Pipeline(commands);
    for (std::size_t i = 0; i < names.size(); ++i) out[i].name = names[i].str;
    co_return out;
}

net::awaitable<std::vector<BoardEntry>> BoardStore::Top(const std::string& board, const std::string& day,
                                                        int count) {
    const std::string key = BoardKey(board, day);
    auto& c = *co_await pool_.Take();
    co_return co_await Range(c, key, 0, count);
}

net::awaitable<std::vector<BoardEntry>> BoardStore::Around(const std::string& board, const std::string& day,
                                                           const std::string& player, int count) {
    const std::string key = BoardKey(board, day);
    auto& c = *co_await pool_.Take();
    const Reply rank = co_await c.Command("ZREVRANK", key, player);
    ThrowOnError(rank);
    if (rank.IsNil()) co_return std::vector<BoardEntry>{};
    const std::int64_t start = std::max<std::int64_t>(0, rank.integer - count / 2);
    co_return co_await Range(c, key, start, count);
}

net::awaitable<std::optional<Standing>> BoardStore::StandingOf(const std::string& board, const std::string& day,
                                                               const std::string& player) {
    const std::string key = BoardKey(board, day);
    auto& c = *co_await pool_.Take();
    const std::vector<std::vector<std::string_view>> commands{{"ZREVRANK", key, player}, {"ZSCORE", key, player}};
    const auto r = co_await c.Pipeline(commands);
    ThrowOnError(r[0]);
    if (r[0].IsNil() || r[1].IsNil()) co_return std::nullopt;
    co_return Standing{r[0].integer + 1, ToInt(r[1])};
}

net::awaitable<bool> BoardStore::Unlock(const std::string& player, const std::string& achievement) {
    const std::string key = AchievementsKey(player);
    auto& c = *co_await pool_.Take();
    const Reply r = co_await c.Command("SADD", key, achievement);
    ThrowOnError(r);
    co_return r.integer == 1;
}

net::awaitable<std::vector<std::string>> BoardStore::Achievements(const std::string& player) {
    const std::string key = AchievementsKey(player);
    auto& c = *co_await pool_.Take();
    const Reply r = co_await c.Command("SMEMBERS", key);
    ThrowOnError(r);
    std::vector<std::string> out;
    for (const auto& e : r.elements) out.push_back(e.str);
    std::sort(out.begin(), out.end());
    co_return out;
}

net::awaitable<bool> BoardStore::Ping() {
    auto& c = *co_await pool_.Take();
    const Reply r = co_await c.Command("PING");
    co_return r.str == "PONG";
}

}  // namespace bulwark::board
