// Counters of this server process, rendered in the Prometheus text format. Safe from
// any thread. Queue depth is read from the queue when /metrics is asked for, so every
// server reports the same depth.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace bulwark::board {

class Metrics {
public:
    void CountRequest(const std::string& route, int status, std::chrono::nanoseconds took);
    void CountVerification(bool verified);
    void CountStoreUnavailable() { storeUnavailable_.fetch_add(1, std::memory_order_relaxed); }

    struct QueueGauge {
        std::string version;
        long long entries = 0;
        long long pending = 0;
    };
    std::string Render(const std::vector<QueueGauge>& queues) const;

    // Upper bounds of the latency histogram, in seconds.
    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.002, 0.005, 0.01, 0.02,
                                                        0.05,   0.1,   0.25,  0.5,   1.0,  5.0};

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1> latency_{};
    std::atomic<std::uint64_t> latencyNanos_{0};
    std::atomic<std::uint64_t> verified_{0};
    std::atomic<std::uint64_t> rejected_{0};
    std::atomic<std::uint64_t> storeUnavailable_{0};
};

}  // namespace bulwark::board
