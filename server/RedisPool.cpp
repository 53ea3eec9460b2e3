#include "server/RedisPool.h"

namespace bulwark::board {

RedisPool::RedisPool(RedisAddress address, int connections) : address_(std::move(address)) {
    for (int i = 0; i < std::max(1, connections); ++i)
        connections_.push_back(std::make_unique<SharedRedisConnection>(address_));
}

SharedRedisConnection& RedisPool::Take() {
    return *connections_[next_.fetch_add(1, std::memory_order_relaxed) % connections_.size()];
}

}  // namespace bulwark::board
