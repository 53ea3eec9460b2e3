// The requests' connections to one Redis address: one for each io_context (each
// request thread), made when a coroutine on it first asks, so the commands of all the
// requests a thread has in flight share one connection and reach Redis together.
#pragma once

#include "server/AsyncRedisConnection.h"

namespace bulwark::board {

class RedisPool {
public:
    explicit RedisPool(RedisAddress address) : address_(std::move(address)) {}

    // The connection of the io_context the calling coroutine runs on.
    net::awaitable<AsyncRedisConnection*> Take() const;
    const RedisAddress& Address() const { return address_; }

private:
    RedisAddress address_;
};

}  // namespace bulwark::board
