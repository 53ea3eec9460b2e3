/*
 * Keeps players, tokens, submissions, boards and achievements in Redis. A submission starts as a
 * pending record written by RecordSubmission(), which also lists its key in a pending set;
 * Settle() later decides it once and, if verified, puts the score on the all-time and the day's
 * board. Top(), Around() and StandingOf() read those sorted sets. Replies that are errors mostly
 * become exceptions through ThrowOnError(). The one state held in this process is the map of
 * remembered tokens, guarded by a mutex.
 */
#include "server/BoardStore.h"

#include "server/Token.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>

namespace bulwark::board {

namespace {

// Built from the token's hash, so neither key names nor values in Redis reveal a usable token.
std::string TokenKey(const std::string& hash) { return "tok:{" + hash + "}"; }
std::string PlayerKey(const std::string& id) { return "player:{" + id + "}"; }
std::string AchievementsKey(const std::string& id) { return "ach:{" + id + "}"; }
// An empty day means all time. The braces are a Redis Cluster hash tag: only the text inside picks
// the slot, so a board's sets, submissions and pending lists land on one shard. The settle script
// touches four of these keys at once and would be refused if they were spread over slots.
std::string BoardKey(const std::string& board, const std::string& day) {
    return day.empty() ? "board:{" + board + "}" : "day:{" + board + "}:" + day;
}
// The player is part of the name, so two players may use the same idempotency key without meeting.
std::string SubmissionKey(const std::string& board, const std::string& player, const std::string& key) {
    return "sub:{" + board + "}:" + player + ":" + key;
}
std::string PendingKey(const std::string& board, const std::string& player) {
    return "pending:{" + board + "}:" + player;
}

std::string Now() { return std::to_string(static_cast<long long>(std::time(nullptr))); }

// Goes through a double because a sorted set's scores may arrive in exponent form: an integer
// parse would read "1e+17" as 1. Whole numbers are exact up to 2^53. Text that is no number gives
// 0 instead of an exception.
std::int64_t ToInt(const std::string& text) {
    try {
        return static_cast<std::int64_t>(std::stod(text));
    } catch (...) {
        return 0;
    }
}
std::int64_t ToInt(const Reply& r) {
    if (r.type == Reply::Type::Integer) return r.integer;
    if (r.type == Reply::Type::String) return ToInt(r.str);
    return 0;
}

// Throws a plain runtime_error, not StoreUnavailable, so an error reply reaches the API's client
// as a 500 and not as a 503.
void ThrowOnError(const Reply& r) {
    if (r.IsError()) throw std::runtime_error("redis: " + r.str);
}

// KEYS: submission, pending set, board, the day's board.
// ARGV: status, reason, key, day-board seconds, decided-submission seconds.
// A record is a JSON string; one made by an older server is a hash.
constexpr const char* kSettleLua = R"(
local kind = redis.call('TYPE', KEYS[1]).ok
local player, score
if kind == 'string' then
  -- A damaged record is never pending: its job ends instead of coming back for ever.
  local ok, r = pcall(cjson.decode, redis.call('GET', KEYS[1]))
  if not ok or type(r) ~= 'table' or r.status ~= 'pending' then return 0 end
  r.status, r.reason = ARGV[1], ARGV[2]
  redis.call('SET', KEYS[1], cjson.encode(r), 'EX', ARGV[5])
  player, score = r.player, r.score
elseif kind == 'hash' then
  local f = redis.call('HMGET', KEYS[1], 'status', 'player', 'score')
  if f[1] ~= 'pending' then return 0 end
  redis.call('HSET', KEYS[1], 'status', ARGV[1], 'reason', ARGV[2])
  redis.call('EXPIRE', KEYS[1], ARGV[5])
  player, score = f[2], f[3]
else
  return 0
end
redis.call('SREM', KEYS[2], ARGV[3])
if ARGV[1] == 'verified' then
  redis.call('ZADD', KEYS[3], 'GT', score, player)
  redis.call('ZADD', KEYS[4], 'GT', score, player)
  redis.call('EXPIRE', KEYS[4], ARGV[4])
end
return 1)";

// A script sent by its digest; the whole text goes only to a Redis that does not know
// it yet (a fresh or restarted one, or a shard that has not run it).
struct Script {
    // text is a view, so lua must outlive the Script; a string literal does. The digest is
    // computed once, here.
    explicit Script(const char* lua) : text(lua), sha(Sha1Hex(lua)) {}
    std::string_view text;
    std::string sha;

    // args: the key count, the keys, the arguments; copied before this returns.
    template <class... Args>
    net::awaitable<Reply> Run(AsyncRedisConnection& c, const Args&... args) const {
        // This overload is no coroutine: the strings are built during the call itself, so
        // temporaries passed as arguments may die before the result is awaited.
        return Run(c, std::vector<std::string>{"EVALSHA", sha, std::string(args)...});
    }
    net::awaitable<Reply> Run(AsyncRedisConnection& c, std::vector<std::string> owned) const {
        // The views point into owned, which lives in this coroutine's frame until the last reply
        // has come.
        std::vector<std::string_view> command(owned.begin(), owned.end());
        Reply r = co_await c.Command(command);
        // NOSCRIPT means that nothing ran, so sending the command again cannot settle twice. Other
        // errors go back to the caller as they are.
        if (!r.IsError() || r.str.rfind("NOSCRIPT", 0) != 0) co_return r;
        // EVAL takes the same arguments in the same places, with the text instead of the digest.
        // Redis then remembers the script, and later calls succeed by digest.
        command[0] = "EVAL";
        command[1] = text;
        co_return co_await c.Command(command);
    }
};

const Script& SettleScript() {
    // Initialised on first use, which C++ guarantees to happen once even with several threads
    // arriving together.
    static const Script s(kSettleLua);
    return s;
}

// The field names are a contract with FromRecord() and with the settle script, which reads status,
// player and score and rewrites status and reason. The score, being a string, survives the
// script's decoding and encoding digit for digit.
std::string RecordText(const std::string& player, std::int64_t score, const std::string& version,
                       const std::string& day) {
    // The score as a string: Lua's numbers are doubles.
    return nlohmann::json{{"player", player}, {"score", std::to_string(score)}, {"version", version}, {"day", day},
                          {"status", "pending"}, {"reason", ""}, {"created", Now()}}
        .dump();
}

SubmissionInfo FromRecord(const std::string& key, const std::string& text) {
    const auto r = nlohmann::json::parse(text, nullptr, false);
    // Text that does not parse comes back discarded, which is no object either, so one test covers
    // both. Missing fields get the defaults below.
    if (!r.is_object()) throw std::runtime_error("redis: a damaged submission record");
    SubmissionInfo s;
    s.key = key;
    s.score = ToInt(r.value("score", "0"));
    s.status = r.value("status", "");
    s.reason = r.value("reason", "");
    s.day = r.value("day", "");
    s.version = r.value("version", "");
    return s;
}

// A record made by an older server, as a hash.
bool IsHashRecord(const Reply& r) { return r.IsError() && r.str.rfind("WRONGTYPE", 0) == 0; }
net::awaitable<std::optional<SubmissionInfo>> HashRecord(AsyncRedisConnection& c, const std::string& submission,
                                                         const std::string& key) {
    const Reply f = co_await c.Command("HMGET", submission, "score", "status", "reason", "day", "version");
    ThrowOnError(f);
    // HMGET answers a missing key with five nils and not with an error, so a nil status is how a
    // record that is gone shows itself.
    if (f.elements.size() != 5 || f.elements[1].IsNil()) co_return std::nullopt;
    SubmissionInfo s;
    s.key = key;
    s.score = ToInt(f.elements[0]);
    s.status = f.elements[1].str;
    s.reason = f.elements[2].str;
    s.day = f.elements[3].str;
    s.version = f.elements[4].str;
    co_return s;
}

// The record that a GET of `submission` answered with `r`.
net::awaitable<std::optional<SubmissionInfo>> RecordOf(AsyncRedisConnection& c, const std::string& submission,
                                                       const std::string& key, const Reply& r) {
    // The WRONGTYPE test must come before ThrowOnError(), which would turn a readable old record
    // into a failure.
    if (IsHashRecord(r)) co_return co_await HashRecord(c, submission, key);
    ThrowOnError(r);
    if (r.IsNil()) co_return std::nullopt;
    co_return FromRecord(key, r.str);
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
    // If this fails, a player without a token stays behind, which nobody can act as; the client
    // simply creates another.
    ThrowOnError(co_await c.Command("SET", token, created.id));
    co_return created;
}

net::awaitable<std::optional<std::string>> BoardStore::Authenticate(const std::string& token) {
    const std::string hash = Sha256Hex(token);
    {
        // The block ends the lock before the trip to Redis. Held across a co_await, the mutex
        // would block other threads for as long as this coroutine is suspended.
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
    // Another request may have added the same token meanwhile; emplace then changes nothing, and
    // both return the id Redis gave them.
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
    // Built before it is known whether the key is free; for a retry it is thrown away, since NX
    // leaves the existing record alone.
    const std::string record = RecordText(player, score, version, day);
    auto& c = *co_await pool_.Take();
    // One plain command claims the key or returns what is there: a third of Redis's time
    // for the script that made a hash, and the board's shard takes every submission.
    const Reply r = co_await c.Command("SET", submission, record, "NX", "GET");
    SubmitOutcome out;
    // With NX and GET together, nil means that no value was there and ours is now stored, so the
    // outcome can be filled from the arguments. A string is the earlier record, whose score may
    // differ from this one; the caller compares them. The record has no expiry while it is
    // pending.
    if (r.IsNil()) {
        out.created = true;
        out.submission = SubmissionInfo{key, score, "pending", "", day, version};
    } else if (IsHashRecord(r)) {
        auto s = co_await HashRecord(c, submission, key);
        // It expired in between: the client's retry will make it afresh.
        if (!s) throw StoreUnavailable("a submission record expired while read");
        out.submission = std::move(*s);
    } else {
        ThrowOnError(r);
        out.submission = FromRecord(key, r.str);
    }
    // After the record, so a pending key always names one; a retry adds it again in case
    // the first try stopped in between.
    if (out.submission.status == "pending") {
        const std::string pending = PendingKey(board, player);
        ThrowOnError(co_await c.Command("SADD", pending, key));
    }
    co_return out;
}

net::awaitable<std::optional<SubmissionInfo>> BoardStore::Submission(const std::string& board,
                                                                     const std::string& player,
                                                                     const std::string& key) {
    const std::string submission = SubmissionKey(board, player, key);
    auto& c = *co_await pool_.Take();
    const Reply r = co_await c.Command("GET", submission);
    co_return co_await RecordOf(c, submission, key, r);
}

net::awaitable<std::vector<SubmissionInfo>> BoardStore::PendingSubmissions(const std::string& board,
                                                                           const std::string& player) {
    const std::string pending = PendingKey(board, player);
    auto& c = *co_await pool_.Take();
    const Reply keys = co_await c.Command("SMEMBERS", pending);
    ThrowOnError(keys);
    std::vector<std::string> names;
    std::vector<std::vector<std::string_view>> commands;
    // Filled completely before the next line takes views of the strings: a growing vector moves
    // them, which would leave earlier views dangling.
    for (const auto& k : keys.elements) names.push_back(SubmissionKey(board, player, k.str));
    for (const auto& n : names) commands.push_back({"GET", n});
    std::vector<SubmissionInfo> out;
    if (commands.empty()) co_return out;
    const auto replies = co_await c.Pipeline(commands);
    // A settle racing a retry's re-adding can leave a key whose record is decided or gone.
    std::vector<std::string> stale;
    // Replies come in the order of the commands, so one index joins the key, its record's name and
    // the reply. RecordOf() may send a further command for a hash record, which is fine now that
    // the pipeline has been read.
    for (std::size_t i = 0; i < replies.size(); ++i) {
        const std::string& key = keys.elements[i].str;
        auto s = co_await RecordOf(c, names[i], key, replies[i]);
        if (s && s->status == "pending") out.push_back(std::move(*s));
        else stale.push_back(key);
    }
    // Reading also tidies up: keys found decided or gone leave the set, so later calls do not
    // fetch them again.
    if (!stale.empty()) {
        std::vector<std::string_view> srem{"SREM", pending};
        srem.insert(srem.end(), stale.begin(), stale.end());
        ThrowOnError(co_await c.Command(srem));
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    co_return out;
}

// Decides a submission at most once. The script runs atomically and returns 1 only if the record
// was still pending, so a second verdict for the same job returns false and leaves the boards as
// they are. The day must not be empty: BoardKey() would then name the all-time board for the daily
// one too, and a verified score would put an expiry on it.
net::awaitable<bool> BoardStore::Settle(const std::string& board, const std::string& player, const std::string& key,
                                        const std::string& day, bool verified, const std::string& reason) {
    const std::string submission = SubmissionKey(board, player, key);
    const std::string pending = PendingKey(board, player);
    const std::string all = BoardKey(board, "");
    const std::string daily = BoardKey(board, day);
    const std::string dayLife = std::to_string(kDayBoardSeconds);
    const std::string decidedLife = std::to_string(kDecidedSubmissionSeconds);
    auto& c = *co_await pool_.Take();
    // "4" is the number of keys, and the order here must match KEYS and ARGV in the script. ZADD
    // with GT keeps a player's best: after 500, a verified 300 changes nothing. Each verified
    // score also renews the day board's lifetime, while the all-time board gets none.
    const Reply r = co_await SettleScript().Run(c, "4", submission, pending, all, daily,
                                                    verified ? "verified" : "rejected", reason, key, dayLife,
                                                    decidedLife);
    ThrowOnError(r);
    co_return ToInt(r) == 1;
}

net::awaitable<std::vector<BoardEntry>> BoardStore::Range(AsyncRedisConnection& c, const std::string& key,
                                                          std::int64_t start, int count) {
    std::vector<BoardEntry> out;
    // Stops here because a count of 0 would make last equal start - 1, and from start 0 that is
    // -1, which Redis reads as the end of the set.
    if (count <= 0) co_return out;
    const std::string first = std::to_string(start);
    // Both ends are inclusive: start 20 with count 5 asks for 20 to 24.
    const std::string last = std::to_string(start + count - 1);
    const Reply r = co_await c.Command("ZREVRANGE", key, first, last, "WITHSCORES");
    ThrowOnError(r);
    std::vector<std::string> playerKeys;
    // WITHSCORES gives a flat list of player, score, player, score. So i / 2 is the place within
    // the reply, and with start 20 the pair at i = 4 has rank 20 + 2 + 1 = 23.
    for (std::size_t i = 0; i + 1 < r.elements.size(); i += 2) {
        BoardEntry e;
        e.rank = start + static_cast<std::int64_t>(i / 2) + 1;
        e.player = r.elements[i].str;
        e.score = ToInt(r.elements[i + 1]);
        out.push_back(std::move(e));
        playerKeys.push_back(PlayerKey(out.back().player));
    }
    std::vector<std::vector<std::string_view>> commands;
    // Names live with the players, not on the board. One pipeline fetches them together instead of
    // waiting for a reply per row.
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
    // Puts the player in the middle: rank 20 (from zero) with count 5 starts at 18 and shows ranks
    // 19 to 23. Near the top the start is held at 0, so rank 2 with count 10 shows the first ten;
    // near the bottom the list is shorter. A score that lands between the two commands can shift
    // the window by a place.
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
    // Nil means that the player is not on this board, or that the board has expired or never
    // existed.
    if (r[0].IsNil() || r[1].IsNil()) co_return std::nullopt;
    // ZREVRANK counts from zero. Equal scores still get different ranks, since Redis orders them
    // by member.
    co_return Standing{r[0].integer + 1, ToInt(r[1])};
}

net::awaitable<bool> BoardStore::Unlock(const std::string& player, const std::string& achievement) {
    const std::string key = AchievementsKey(player);
    auto& c = *co_await pool_.Take();
    const Reply r = co_await c.Command("SADD", key, achievement);
    ThrowOnError(r);
    // SADD returns how many members were new, so 1 marks the first unlock and 0 a repeat.
    co_return r.integer == 1;
}

net::awaitable<std::vector<std::string>> BoardStore::Achievements(const std::string& player) {
    const std::string key = AchievementsKey(player);
    auto& c = *co_await pool_.Take();
    const Reply r = co_await c.Command("SMEMBERS", key);
    ThrowOnError(r);
    std::vector<std::string> out;
    for (const auto& e : r.elements) out.push_back(e.str);
    // A Redis set has no order of its own; sorting gives clients the same list each time.
    std::sort(out.begin(), out.end());
    co_return out;
}

net::awaitable<bool> BoardStore::Ping() {
    auto& c = *co_await pool_.Take();
    const Reply r = co_await c.Command("PING");
    // An error reply is not thrown here: it differs from "PONG" and so just reads as not healthy.
    co_return r.str == "PONG";
}

}  // namespace bulwark::board
