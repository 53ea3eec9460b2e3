#include "platform/FramePacer.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace bulwark::platform {

namespace {

class SystemWaiter final : public FramePacer::Waiter {
public:
    FramePacer::Clock::time_point Now() override { return FramePacer::Clock::now(); }
    void SleepUntil(FramePacer::Clock::time_point deadline) override {
        // steady_clock is CLOCK_MONOTONIC; an absolute deadline keeps the wait exact even
        // when a signal interrupts it.
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
        if (ns <= 0) return;
        timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
};

FramePacer::Waiter& SystemWaiterInstance() {
    static SystemWaiter system;
    return system;
}

} // namespace

FramePacer::FramePacer(int displayRefresh, Waiter* waiter)
    : waiter_(waiter ? *waiter : SystemWaiterInstance()),
      refresh_(displayRefresh > 0 ? displayRefresh : kUnknownRefresh), frameStart_(waiter_.Now()) {}

int FramePacer::RateFor(int targetFrameRate, bool paused) const {
    int rate = std::min(targetFrameRate > 0 ? targetFrameRate : refresh_, kMaxRate);
    if (paused) rate = std::min(rate, kPausedRate);
    return rate;
}

float FramePacer::Wait(int targetFrameRate, bool paused) {
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / RateFor(targetFrameRate, paused)));
    const Clock::time_point previous = frameStart_;
    Clock::time_point deadline = frameStart_ + period;
    const Clock::time_point now = waiter_.Now();
    if (now < deadline) waiter_.SleepUntil(deadline);
    else if (now - deadline > period) deadline = now;
    frameStart_ = deadline;
    // The next period runs from the deadline, not from when the sleep returned, so a late
    // wake-up does not stretch every frame after it.
    const Clock::time_point woke = std::max(waiter_.Now(), deadline);
    return std::chrono::duration<float>(woke - previous).count();
}

} // namespace bulwark::platform
