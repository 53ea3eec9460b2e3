// The request threads' connections to one Redis address: a few shared connections
// (see SharedRedisConnection) that every request uses at once, so commands of
// concurrent requests reach Redis together.
#pragma once

#include "server/SharedRedisConnection.h"

#include <atomic>
#include <memory>
#include <vector>

namespace bulwark::board {

class RedisPool {
public:
    static constexpr int kDefaultConnections = 2;
    explicit RedisPool(RedisAddress address, int connections = kDefaultConnections);

    // A connection for the next command or pipeline; the calls spread over them in turn.
    SharedRedisConnection& Take();
    const RedisAddress& Address() const { return address_; }

private:
    RedisAddress address_;
    std::vector<std::unique_ptr<SharedRedisConnection>> connections_;
    std::atomic<std::size_t> next_{0};
};

}  // namespace bulwark::board
