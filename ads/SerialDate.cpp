/*
 * Converts between clock time points, tick counts, calendar fields and the text kept in the store.
 * Ticks are the common unit: each conversion goes to or from them, and two day-count helpers
 * handle the calendar. A local value is just UTC ticks plus an offset and carries no mark of which
 * it is, so callers must keep the two apart. No state is held.
 */
#include "ads/SerialDate.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

namespace bulwark {

namespace {

constexpr std::int64_t kWrap = std::int64_t{1} << 62;
constexpr std::uint64_t kLocalMark = std::uint64_t{1} << 63;
constexpr std::uint64_t kTickBits = static_cast<std::uint64_t>(kWrap) - 1;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day falls at the end and January and February
    // belong to the year before. For 2000-03-01, era is 5 and the day within it 0, giving 5 *
    // 146097 - 719468 = 11017.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

std::int64_t Clamp(std::int64_t ticks) { return std::clamp<std::int64_t>(ticks, 0, SerialDate::kMaxTicks); }

// Whole days since 1970-01-01 (rounded down) and the ticks into that day.
std::int64_t SplitDays(std::int64_t ticks, std::int64_t& intoDay) {
    const std::int64_t rel = Clamp(ticks) - SerialDate::kUnixEpochTicks;
    std::int64_t days = rel / SerialDate::kTicksPerDay;
    intoDay = rel % SerialDate::kTicksPerDay;
    // Division rounds toward zero, so times before 1970 need a step down: one tick before the
    // epoch gives day 0 and -1, corrected to day -1 and its last tick.
    if (intoDay < 0) {
        intoDay += SerialDate::kTicksPerDay;
        --days;
    }
    return days;
}

} // namespace

std::string SerialDate::ToText(std::int64_t localTicks, std::chrono::seconds offset) {
    std::int64_t utc = Clamp(localTicks) - static_cast<std::int64_t>(offset.count()) * kTicksPerSecond;
    // Local tick 0 at an offset of one hour is 36,000,000,000 ticks below zero in UTC; adding 2^62
    // keeps it within the tick bits, and UtcTicksFromText takes it off again.
    if (utc < 0) utc += kWrap;
    const std::uint64_t bits = (static_cast<std::uint64_t>(utc) & kTickBits) | kLocalMark;
    return std::to_string(static_cast<std::int64_t>(bits));
}

std::optional<std::int64_t> SerialDate::UtcTicksFromText(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be one number: "-12x" stops before the end, and a value beyond 64 bits
    // sets ec.
    if (text.empty() || text.front() == '+' || ec != std::errc() || ptr != end) return std::nullopt;
    const auto bits = static_cast<std::uint64_t>(value);
    if (!(bits & kLocalMark)) return std::nullopt;
    std::int64_t utc = static_cast<std::int64_t>(bits & kTickBits);
    // Bit 62 is never set by a real date: such values are not ours.
    if (bits & (std::uint64_t{1} << 62)) return std::nullopt;
    if (utc > kMaxTicks) {
        // A moment before year 1 in UTC: at most a day before, wrapped by 2^62.
        if (utc < kWrap - kTicksPerDay) return std::nullopt;
        utc -= kWrap;
    }
    return utc;
}

std::int64_t SerialDate::UtcTicks(engine::Clock::TimePoint utc) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(utc.time_since_epoch()).count();
    return Clamp(ns / 100 + kUnixEpochTicks);
}

engine::Clock::TimePoint SerialDate::ToTimePoint(std::int64_t utcTicks) {
    // The clock counts nanoseconds in 64 bits (about 1677 to 2262): dates beyond that
    // stand at its ends rather than wrapping.
    using Duration = engine::Clock::TimePoint::duration;
    constexpr std::int64_t kNsPerTick = 100;
    // Dividing first gives the largest tick count that can be multiplied by 100 again without
    // overflow.
    const std::int64_t limit = std::chrono::duration_cast<std::chrono::nanoseconds>(Duration::max()).count() / kNsPerTick;
    const std::int64_t rel = std::clamp<std::int64_t>(utcTicks - kUnixEpochTicks, -limit, limit);
    return engine::Clock::TimePoint(std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(rel * kNsPerTick)));
}

std::int64_t SerialDate::LocalNow(const engine::Clock& clock) {
    // Read once, so the offset belongs to the same instant as the ticks.
    const auto now = clock.NowUtc();
    return AddClamped(UtcTicks(now), clock.UtcOffset(now).count() * kTicksPerSecond);
}

std::int64_t SerialDate::ToLocal(std::int64_t utcTicks, const engine::Clock& clock) {
    // Using the offset at now, as LocalNow does, keeps the difference between the two results
    // equal to the true UTC difference.
    return AddClamped(utcTicks, clock.UtcOffset(clock.NowUtc()).count() * kTicksPerSecond);
}

std::int64_t SerialDate::AddClamped(std::int64_t ticks, std::int64_t delta) {
    std::int64_t sum = 0;
    // The sum can only overflow in the direction of delta, so its sign picks the end to stop at.
    if (__builtin_add_overflow(ticks, delta, &sum)) return delta > 0 ? kMaxTicks : 0;
    return Clamp(sum);
}

std::int64_t SerialDate::FromCivil(int year, int month, int day, int hour, int minute, int second) {
    // Month must be 1 to 12; a day past the month's end runs on, so April 31 becomes May 1.
    const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return Clamp(kUnixEpochTicks + days * kTicksPerDay +
                 (static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second) * kTicksPerSecond);
}

int SerialDate::DayOfMonth(std::int64_t ticks) {
    std::int64_t intoDay = 0;
    return static_cast<int>(CivilFromDays(SplitDays(ticks, intoDay)).day);
}

std::string SerialDate::GeneralText(std::int64_t ticks) {
    std::int64_t rest = 0;
    const Civil c = CivilFromDays(SplitDays(ticks, rest));
    const std::int64_t secs = rest / kTicksPerSecond;
    char buf[40];
    // RemoveAdsScript cuts this text by position, so the field widths must stay fixed. Fractions
    // of a second are dropped.
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(c.year), c.month,
                  c.day, static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                  static_cast<long long>(secs % 60));
    return buf;
}

} // namespace bulwark
