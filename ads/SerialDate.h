#pragma once
// Date-times as the ad pacing stores them. A date-time is a count of 100-ns ticks since
// 0001-01-01 00:00:00 (local or UTC as the name says), clamped to 0001..9999 so no
// arithmetic on it can overflow.
//
// Stored text: the signed decimal text of a 64-bit value whose bits 0-61 hold the UTC
// ticks and whose bit 63 marks a local time, so every stored value is negative. A UTC
// moment before year 1 (a local time near 0001-01-01 east of Greenwich) wraps by 2^62.
// Text that is not such a value (junk, a positive number, out of range) reads as none.
#include "engine/services/Clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bulwark {

class SerialDate {
public:
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
    static constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
    static constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
    static constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;

    // Local date-time `localTicks` at UTC offset `offset` as stored text.
    static std::string ToText(std::int64_t localTicks, std::chrono::seconds offset);
    // The UTC ticks of stored text, or none when the text is not a stored date.
    static std::optional<std::int64_t> UtcTicksFromText(std::string_view text);

    static std::int64_t UtcTicks(engine::Clock::TimePoint utc);
    // Back to a clock's time point; it reaches from about 1678 to 2262 and clamps beyond.
    static engine::Clock::TimePoint ToTimePoint(std::int64_t utcTicks);
    // The clock's now as a local date-time.
    static std::int64_t LocalNow(const engine::Clock& clock);
    // UTC ticks seen in the device's current local time (the offset at now).
    static std::int64_t ToLocal(std::int64_t utcTicks, const engine::Clock& clock);
    // a + b, kept within 0001..9999.
    static std::int64_t AddClamped(std::int64_t ticks, std::int64_t delta);

    static std::int64_t FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    static int DayOfMonth(std::int64_t ticks);
    // "2026-12-24 12:00:00": the form our log lines show date-times in.
    static std::string GeneralText(std::int64_t ticks);
};

} // namespace bulwark
