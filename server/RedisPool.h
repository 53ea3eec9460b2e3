// Idle connections to one Redis address, lent one per request. A lease returns its
// connection when it ends unless the connection broke (a broken one reconnects on its
// next command anyway, but a fresh one should not wait behind a dead socket).
#pragma once

#include "server/RedisConnection.h"

#include <memory>
#include <mutex>
#include <vector>

namespace bulwark::board {

class RedisPool {
public:
    explicit RedisPool(RedisAddress address) : address_(std::move(address)) {}

    class Lease {
    public:
        Lease(RedisPool& pool, std::unique_ptr<RedisConnection> c) : pool_(pool), c_(std::move(c)) {}
        ~Lease() { pool_.Return(std::move(c_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        RedisConnection* operator->() { return c_.get(); }
        RedisConnection& operator*() { return *c_; }

    private:
        RedisPool& pool_;
        std::unique_ptr<RedisConnection> c_;
    };

    Lease Take();
    const RedisAddress& Address() const { return address_; }

private:
    void Return(std::unique_ptr<RedisConnection> c);

    RedisAddress address_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<RedisConnection>> idle_;
};

}  // namespace bulwark::board
