/*
 * Refills a bucket only when its key is asked for, from the time passed since the last call, so no
 * timer runs.
 */
#include "server/RateLimiter.h"

#include <algorithm>

namespace bulwark::board {

bool RateLimiter::Allow(const std::string& key, double cost) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    // Full buckets say nothing: drop them now and then so the map stays small.
    if (now - lastSweep_ > std::chrono::seconds(10)) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            const double idle = std::chrono::duration<double>(now - it->second.last).count();
            it = it->second.tokens + idle * rate_ >= burst_ ? buckets_.erase(it) : std::next(it);
        }
        lastSweep_ = now;
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        // At a rate of 50 and a burst of 100, an empty bucket holds 25 tokens after half a second
        // and 100 after two or more.
        b.tokens = std::min(burst_, b.tokens + std::chrono::duration<double>(now - b.last).count() * rate_);
        b.last = now;
    }
    if (b.tokens < cost) return false;
    b.tokens -= cost;
    return true;
}

}  // namespace bulwark::board
