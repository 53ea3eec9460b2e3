/*
 * Counts requests, latencies and verification results, and writes them out in Prometheus text
 * format. The request counts sit in a map under mutex_, while the rest are atomics updated without
 * it. Render reads these one after another while others may be counting, so a scrape is not a
 * snapshot of one instant.
 */
#include "server/Metrics.h"

#include <sstream>

namespace bulwark::board {

void Metrics::CountRequest(const std::string& route, int status, std::chrono::nanoseconds took) {
    {
        std::lock_guard lock(mutex_);
        // A pair seen for the first time starts at 0. Each distinct route and status adds a map
        // entry and an output line, so `route` should come from a small fixed set, not from raw
        // request paths.
        ++requests_[{route, status}];
    }
    const double seconds = std::chrono::duration<double>(took).count();
    // Finds the first bound that is not below the time; a time equal to a bound belongs to it, as
    // `le` means. With bounds 0.1 and 0.5, for example, 0.3 s lands in slot 1 and 2 s in slot 2,
    // the extra slot past the last bound.
    std::size_t bucket = 0;
    while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
    latency_[bucket].fetch_add(1, std::memory_order_relaxed);
    // Kept as whole nanoseconds so that adding is one integer operation; Render turns the sum into
    // seconds.
    latencyNanos_.fetch_add(static_cast<std::uint64_t>(took.count()), std::memory_order_relaxed);
}

void Metrics::CountVerification(bool verified) {
    (verified ? verified_ : rejected_).fetch_add(1, std::memory_order_relaxed);
}

std::string Metrics::Render(const std::vector<QueueGauge>& queues) const {
    std::ostringstream out;
    out << "# HELP bulwark_board_requests_total Requests answered, by route and status.\n"
        << "# TYPE bulwark_board_requests_total counter\n";
    {
        // Requests that finish during this loop wait in CountRequest, so the lock covers the map
        // and nothing after it.
        std::lock_guard lock(mutex_);
        for (const auto& [key, count] : requests_)
            out << "bulwark_board_requests_total{route=\"" << key.first << "\",code=\"" << key.second << "\"} "
                << count << "\n";
    }
    out << "# HELP bulwark_board_request_duration_seconds Time from a whole request to its answer.\n"
        << "# TYPE bulwark_board_request_duration_seconds histogram\n";
    // The slots hold separate counts, but the format wants each bucket to include all the smaller
    // ones: slots 3, 2, 1 are written as 3, 5, 6.
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        cumulative += latency_[i].load(std::memory_order_relaxed);
        out << "bulwark_board_request_duration_seconds_bucket{le=\"" << kBuckets[i] << "\"} " << cumulative << "\n";
    }
    // Adds the times above the last bound. The total serves as both the +Inf bucket and _count,
    // which must agree, and would not surely do so if the slots were read twice.
    cumulative += latency_[kBuckets.size()].load(std::memory_order_relaxed);
    out << "bulwark_board_request_duration_seconds_bucket{le=\"+Inf\"} " << cumulative << "\n"
        << "bulwark_board_request_duration_seconds_sum " << latencyNanos_.load() / 1e9 << "\n"
        << "bulwark_board_request_duration_seconds_count " << cumulative << "\n";
    out << "# HELP bulwark_board_queue_entries Replays waiting for or under verification.\n"
        << "# TYPE bulwark_board_queue_entries gauge\n";
    // The queues are gone through twice because the format wants all lines of one metric together
    // under its own header. With no queues the headers stand alone.
    for (const auto& q : queues) out << "bulwark_board_queue_entries{version=\"" << q.version << "\"} " << q.entries << "\n";
    out << "# HELP bulwark_board_queue_pending Replays handed to a worker and not yet decided.\n"
        << "# TYPE bulwark_board_queue_pending gauge\n";
    for (const auto& q : queues) out << "bulwark_board_queue_pending{version=\"" << q.version << "\"} " << q.pending << "\n";
    out << "# HELP bulwark_board_verifications_total Replays decided by this process's workers.\n"
        << "# TYPE bulwark_board_verifications_total counter\n"
        << "bulwark_board_verifications_total{result=\"verified\"} " << verified_.load() << "\n"
        << "bulwark_board_verifications_total{result=\"rejected\"} " << rejected_.load() << "\n";
    out << "# HELP bulwark_board_store_unavailable_total Requests answered 503 because Redis was away.\n"
        << "# TYPE bulwark_board_store_unavailable_total counter\n"
        << "bulwark_board_store_unavailable_total " << storeUnavailable_.load() << "\n";
    return out.str();
}

}  // namespace bulwark::board
