// Submitted replays waiting for a verifier: one Redis Stream per game version
// ("replays:VERSION") with one consumer group ("verifiers"), so a replay only ever
// reaches a worker that runs the same game; more workers on more machines join the
// group and share the stream. Delivery is at least once: an entry leaves the stream
// only after its verdict is stored, and one left pending by a dead worker is claimed
// by another after kClaimAfter.
#pragma once

#include "server/RedisPool.h"
#include "server/ReplayVerifier.h"

#include <chrono>
#include <optional>
#include <string>

namespace bulwark::board {

class ReplayQueue {
public:
    explicit ReplayQueue(RedisPool& pool) : pool_(pool) {}

    static constexpr std::chrono::milliseconds kClaimAfter{30000};
    static std::string StreamKey(const std::string& version) { return "replays:" + version; }

    void EnsureGroup(RedisConnection& c, const std::string& version);
    net::awaitable<void> Enqueue(const ReplayJob& job);
    // The next job for `consumer` (one claimed from a dead worker first), waiting up to
    // `block` for one to arrive. `c` is the worker's own connection.
    std::optional<ReplayJob> Next(RedisConnection& c, const std::string& version, const std::string& consumer,
                                  std::chrono::milliseconds block);
    void Done(RedisConnection& c, const ReplayJob& job);

    struct Depth {
        long long entries = 0;  // waiting or being verified
        long long pending = 0;  // delivered to a worker, not yet decided
    };
    net::awaitable<Depth> DepthOf(const std::string& version);

private:
    RedisPool& pool_;
};

}  // namespace bulwark::board
