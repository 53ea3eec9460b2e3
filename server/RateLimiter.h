// Requests per second from one address or one player, as a token bucket per key in
// this process. Behind several servers each keeps its own buckets, so the edge (HAProxy)
// limits across the fleet; these stop a single client from swamping one server. Safe
// from any thread.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace bulwark::board {

class RateLimiter {
public:
    RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst) {}

    // Takes `cost` from the key's bucket; false when it does not hold that much.
    bool Allow(const std::string& key, double cost = 1.0);

private:
    struct Bucket {
        double tokens = 0;
        std::chrono::steady_clock::time_point last;
    };
    double rate_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::chrono::steady_clock::time_point lastSweep_ = std::chrono::steady_clock::now();
};

}  // namespace bulwark::board
