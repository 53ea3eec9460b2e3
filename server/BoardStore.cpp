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

// KEYS: token key, counter key. Returns {count, id}, or {0, ''} for an unknown token.
constexpr const char* kAuthLua = R"(
local id = redis.call('GET', KEYS[1])
if not id then return {0, ''} end
local n = redis.call('INCR', KEYS[2])
if n == 1 then redis.call('EXPIRE', KEYS[2], 2) end
return {n, id})";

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

    // args: the key count, the keys, the arguments.
    Reply Run(SharedRedisConnection& c, std::vector<std::string_view> args) const {
        args.insert(args.begin(), {"EVALSHA", sha});
        Reply r = c.Command(args);
        if (!r.IsError() || r.str.rfind("NOSCRIPT", 0) != 0) return r;
        args[0] = "EVAL";
        args[1] = text;
        return c.Command(args);
    }
};

const Script& AuthScript() {
    static const Script s(kAuthLua);
    return s;
}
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

BoardStore::Created BoardStore::CreatePlayer(const std::string& name) {
    Created created{NewPlayerId(), NewToken()};
    auto& c = pool_.Take();
    const std::string player = PlayerKey(created.id);
    const std::string now = Now();
    // Player first: a token never points at a player that is not there.
    ThrowOnError(c.Command({"HSET", player, "name", name, "created", now}));
    ThrowOnError(c.Command({"SET", TokenKey(Sha256Hex(created.token)), created.id}));
    return created;
}

std::optional<BoardStore::Auth> BoardStore::Authenticate(const std::string& token) {
    const std::string hash = Sha256Hex(token);
    const std::string counter = "rl:{" + hash + "}:" + Now();
    auto& c = pool_.Take();
    const Reply r = AuthScript().Run(c, {"2", TokenKey(hash), counter});
    ThrowOnError(r);
    if (r.elements.size() != 2 || ToInt(r.elements[0]) == 0) return std::nullopt;
    return Auth{r.elements[1].str, ToInt(r.elements[0])};
}

std::optional<std::string> BoardStore::PlayerName(const std::string& id) {
    auto& c = pool_.Take();
    const Reply r = c.Command({"HGET", PlayerKey(id), "name"});
    ThrowOnError(r);
    if (r.IsNil()) return std::nullopt;
    return r.str;
}

SubmitOutcome BoardStore::RecordSubmission(const std::string& board, const std::string& player,
                                           const std::string& key, std::int64_t score, const std::string& version,
                                           const std::string& day) {
    auto& c = pool_.Take();
    const Reply r = SubmitScript().Run(c, {"2", SubmissionKey(board, player, key), PendingKey(board, player), player,
                                                std::to_string(score), version, day, key, Now()});
    ThrowOnError(r);
    if (r.elements.size() != 6) throw std::runtime_error("redis: unexpected reply to a submission");
    return SubmitOutcome{ToInt(r.elements[0]) == 1, FromFields(key, r.elements, 1)};
}

std::optional<SubmissionInfo> BoardStore::Submission(const std::string& board, const std::string& player,
                                                     const std::string& key) {
    auto& c = pool_.Take();
    const Reply r =
        c.Command({"HMGET", SubmissionKey(board, player, key), "score", "status", "reason", "day", "version"});
    ThrowOnError(r);
    if (r.elements.size() != 5 || r.elements[1].IsNil()) return std::nullopt;
    return FromFields(key, r.elements, 0);
}

std::vector<SubmissionInfo> BoardStore::PendingSubmissions(const std::string& board, const std::string& player) {
    auto& c = pool_.Take();
    const Reply keys = c.Command({"SMEMBERS", PendingKey(board, player)});
    ThrowOnError(keys);
    std::vector<std::string> names;
    std::vector<std::vector<std::string_view>> commands;
    for (const auto& k : keys.elements) names.push_back(SubmissionKey(board, player, k.str));
    for (const auto& n : names) commands.push_back({"HMGET", n, "score", "status", "reason", "day", "version"});
    std::vector<SubmissionInfo> out;
    if (commands.empty()) return out;
    const auto replies = c.Pipeline(commands);
    for (std::size_t i = 0; i < replies.size(); ++i)
        if (replies[i].elements.size() == 5 && !replies[i].elements[1].IsNil())
            out.push_back(FromFields(keys.elements[i].str, replies[i].elements, 0));
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    return out;
}

bool BoardStore::Settle(const std::string& board, const std::string& player, const std::string& key,
                        const std::string& day, bool verified, const std::string& reason) {
    auto& c = pool_.Take();
    const Reply r = SettleScript().Run(c, {"4", SubmissionKey(board, player, key),
                                PendingKey(board, player), BoardKey(board, ""), BoardKey(board, day),
                                verified ? "verified" : "rejected", reason, key, std::to_string(kDayBoardSeconds),
                                std::to_string(kDecidedSubmissionSeconds)});
    ThrowOnError(r);
    return ToInt(r) == 1;
}

std::vector<BoardEntry> BoardStore::Range(SharedRedisConnection& c, const std::string& key, std::int64_t start, int count) {
    std::vector<BoardEntry> out;
    if (count <= 0) return out;
    const Reply r = c.Command({"ZREVRANGE", key, std::to_string(start), std::to_string(start + count - 1), "WITHSCORES"});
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
    if (commands.empty()) return out;
    const auto names = c.Pipeline(commands);
    for (std::size_t i = 0; i < names.size(); ++i) out[i].name = names[i].str;
    return out;
}

std::vector<BoardEntry> BoardStore::Top(const std::string& board, const std::string& day, int count) {
    auto& c = pool_.Take();
    return Range(c, BoardKey(board, day), 0, count);
}

std::vector<BoardEntry> BoardStore::Around(const std::string& board, const std::string& day,
                                           const std::string& player, int count) {
    auto& c = pool_.Take();
    const std::string key = BoardKey(board, day);
    const Reply rank = c.Command({"ZREVRANK", key, player});
    ThrowOnError(rank);
    if (rank.IsNil()) return {};
    const std::int64_t start = std::max<std::int64_t>(0, rank.integer - count / 2);
    return Range(c, key, start, count);
}

std::optional<Standing> BoardStore::StandingOf(const std::string& board, const std::string& day,
                                               const std::string& player) {
    auto& c = pool_.Take();
    const std::string key = BoardKey(board, day);
    const auto r = c.Pipeline({{"ZREVRANK", key, player}, {"ZSCORE", key, player}});
    ThrowOnError(r[0]);
    if (r[0].IsNil() || r[1].IsNil()) return std::nullopt;
    return Standing{r[0].integer + 1, ToInt(r[1])};
}

bool BoardStore::Unlock(const std::string& player, const std::string& achievement) {
    auto& c = pool_.Take();
    const Reply r = c.Command({"SADD", AchievementsKey(player), achievement});
    ThrowOnError(r);
    return r.integer == 1;
}

std::vector<std::string> BoardStore::Achievements(const std::string& player) {
    auto& c = pool_.Take();
    const Reply r = c.Command({"SMEMBERS", AchievementsKey(player)});
    ThrowOnError(r);
    std::vector<std::string> out;
    for (const auto& e : r.elements) out.push_back(e.str);
    std::sort(out.begin(), out.end());
    return out;
}

bool BoardStore::Ping() {
    auto& c = pool_.Take();
    return c.Command({"PING"}).str == "PONG";
}

}  // namespace bulwark::board
