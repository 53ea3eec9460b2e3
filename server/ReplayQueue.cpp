/*
 * Keeps replay jobs in a Redis stream per version and hands them to workers through a consumer
 * group. Enqueue adds an entry; Next first tries to claim one left unacknowledged too long, then
 * waits for a new one; Done acknowledges and deletes it. Enqueue and DepthOf run as coroutines on
 * the pool's connections, while Next and Done block on the connection the worker passes in.
 */
#include "server/ReplayQueue.h"

#include <charconv>

namespace bulwark::board {

namespace {

constexpr const char* kGroup = "verifiers";

std::optional<ReplayJob> FromEntry(const Reply& entry, const std::string& version) {
    // entry: [id, [field, value, ...]]
    if (entry.elements.size() != 2) return std::nullopt;
    ReplayJob job;
    job.id = entry.elements[0].str;
    job.version = version;
    const auto& f = entry.elements[1].elements;
    // Fields are matched by name, so their order is free and unknown ones are skipped.
    for (std::size_t i = 0; i + 1 < f.size(); i += 2) {
        const std::string& name = f[i].str;
        const std::string& value = f[i + 1].str;
        if (name == "board") job.board = value;
        else if (name == "player") job.player = value;
        else if (name == "key") job.key = value;
        else if (name == "score") std::from_chars(value.data(), value.data() + value.size(), job.score);
        else if (name == "day") job.day = value;
        else if (name == "replay") job.replay = value;
    }
    return job;
}

}  // namespace

void ReplayQueue::EnsureGroup(RedisConnection& c, const std::string& version) {
    // Starting at 0 makes entries added before the group existed count as new, and MKSTREAM
    // creates a missing stream.
    const Reply r = c.Command({"XGROUP", "CREATE", StreamKey(version), kGroup, "0", "MKSTREAM"});
    // BUSYGROUP means the group already exists, so several workers can each call this.
    if (r.IsError() && r.str.rfind("BUSYGROUP", 0) != 0) throw std::runtime_error("redis: " + r.str);
}

net::awaitable<void> ReplayQueue::Enqueue(const ReplayJob& job) {
    const std::string key = StreamKey(job.version);
    const std::string score = std::to_string(job.score);
    auto& c = *co_await pool_.Take();
    const Reply r = co_await c.Command("XADD", key, "*", "board", job.board, "player", job.player, "key", job.key,
                                        "score", score, "day", job.day, "replay", job.replay);
    if (r.IsError()) throw std::runtime_error("redis: " + r.str);
}

std::optional<ReplayJob> ReplayQueue::Next(RedisConnection& c, const std::string& version,
                                           const std::string& consumer, std::chrono::milliseconds block) {
    const std::string key = StreamKey(version);
    const Reply claimed = c.Command(
        {"XAUTOCLAIM", key, kGroup, consumer, std::to_string(kClaimAfter.count()), "0-0", "COUNT", "1"});
    // After creating the group the code goes on to XREADGROUP, since a new group has nothing
    // pending to claim.
    if (claimed.IsError() && claimed.str.rfind("NOGROUP", 0) == 0) EnsureGroup(c, version);
    // XAUTOCLAIM: [next-cursor, [entries...], [deleted ids]]
    if (claimed.elements.size() >= 2 && !claimed.elements[1].elements.empty())
        return FromEntry(claimed.elements[1].elements[0], version);

    // The > asks for entries not yet delivered to any consumer in the group; if none arrives
    // within block, the reply is nil and the result empty.
    const Reply r = c.Command({"XREADGROUP", "GROUP", kGroup, consumer, "COUNT", "1", "BLOCK",
                               std::to_string(block.count()), "STREAMS", key, ">"});
    if (r.IsError()) {
        if (r.str.rfind("NOGROUP", 0) == 0) EnsureGroup(c, version);
        return std::nullopt;
    }
    // [[stream, [entry]]]
    if (r.elements.empty() || r.elements[0].elements.size() != 2 || r.elements[0].elements[1].elements.empty())
        return std::nullopt;
    return FromEntry(r.elements[0].elements[1].elements[0], version);
}

void ReplayQueue::Done(RedisConnection& c, const ReplayJob& job) {
    const std::string key = StreamKey(job.version);
    // XACK alone would leave the entry in the stream, where XLEN still counts it.
    c.Pipeline({{"XACK", key, kGroup, job.id}, {"XDEL", key, job.id}});
}

net::awaitable<ReplayQueue::Depth> ReplayQueue::DepthOf(const std::string& version) {
    const std::string key = StreamKey(version);
    auto& c = *co_await pool_.Take();
    const std::vector<std::vector<std::string_view>> commands{{"XLEN", key}, {"XPENDING", key, kGroup}};
    const auto r = co_await c.Pipeline(commands);
    Depth d;
    if (r[0].type == Reply::Type::Integer) d.entries = r[0].integer;
    // XPENDING's summary form starts with the total count; an error reply has no elements and
    // leaves pending at 0.
    if (!r[1].elements.empty() && r[1].elements[0].type == Reply::Type::Integer) d.pending = r[1].elements[0].integer;
    co_return d;
}

}  // namespace bulwark::board
