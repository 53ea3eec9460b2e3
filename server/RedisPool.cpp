#include "server/RedisPool.h"

namespace bulwark::board {

RedisPool::Lease RedisPool::Take() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
    }
    return Lease(*this, std::make_unique<RedisConnection>(address_));
}

void RedisPool::Return(std::unique_ptr<RedisConnection> c) {
    if (!c || c->Broken()) return;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(c));
}

}  // namespace bulwark::board
