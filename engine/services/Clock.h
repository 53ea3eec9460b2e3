#pragma once
// The device's clock: now in UTC and the local offset from UTC at a moment. Every date
// decision reads World::services().clock, never the system clock directly, so tests and
// `--now` runs can set the time. Main thread only.
#include <chrono>

namespace bulwark::engine {

class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    virtual ~Clock() = default;
    virtual TimePoint NowUtc() const = 0;
    // local time = UTC + offset, for the device's time zone at `when`.
    virtual std::chrono::seconds UtcOffset(TimePoint when) const = 0;
};

// The C library's time and local time zone.
class SystemClock final : public Clock {
public:
    TimePoint NowUtc() const override;
    std::chrono::seconds UtcOffset(TimePoint when) const override;
};

// Stands still until set or advanced; one fixed offset.
class ManualClock final : public Clock {
public:
    explicit ManualClock(TimePoint now = {}, std::chrono::seconds offset = {}) : now_(now), offset_(offset) {}
    TimePoint NowUtc() const override { return now_; }
    std::chrono::seconds UtcOffset(TimePoint) const override { return offset_; }
    void Set(TimePoint now) { now_ = now; }
    void SetOffset(std::chrono::seconds offset) { offset_ = offset; }
    void Advance(std::chrono::system_clock::duration d) { now_ += d; }

private:
    TimePoint now_;
    std::chrono::seconds offset_;
};

} // namespace bulwark::engine
