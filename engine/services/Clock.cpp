/*
 * Answers from the system clock and the C library's time zone data.
 */
#include "engine/services/Clock.h"

#include <ctime>

namespace bulwark::engine {

Clock::TimePoint SystemClock::NowUtc() const { return std::chrono::system_clock::now(); }

std::chrono::seconds SystemClock::UtcOffset(TimePoint when) const {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // A failed conversion reads as UTC. Two hours east gives 7200.
    if (!localtime_r(&t, &local)) return std::chrono::seconds(0);
    return std::chrono::seconds(local.tm_gmtoff);
}

} // namespace bulwark::engine
