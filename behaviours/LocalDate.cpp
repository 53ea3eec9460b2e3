/*
 * Produces local times from two sources, a calendar date and the clock's present UTC moment, and
 * adds a logging variant for dates that come from an object's settings.
 */
#include "behaviours/LocalDate.h"

#include "engine/Log.h"

#include <string>

namespace bulwark {

std::optional<LocalTime> LocalMidnight(int year, int month, int day) {
    using namespace std::chrono;
    // Outside these the conversions below would wrap instead of failing.
    if (year < -30000 || year > 30000 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // The range test lets through days that a month lacks, such as 31 April or 29 February 2023;
    // ok() knows month lengths and leap years.
    if (!date.ok()) return std::nullopt;
    return LocalTime(local_days(date));
}

LocalTime LocalNow(const engine::Clock& clock) {
    using namespace std::chrono;
    const engine::Clock::TimePoint now = clock.NowUtc();
    // floor rounds down before 1970 as well, where a plain cast would round toward zero: -0.5 s
    // becomes -1 s.
    return LocalTime(floor<seconds>(now.time_since_epoch()) + clock.UtcOffset(now));
}

std::optional<LocalTime> LocalMidnightOrLog(std::string_view who, int year, int month, int day) {
    auto midnight = LocalMidnight(year, month, day);
    if (!midnight)
        engine::Log::Error(std::string(who) + ": " + std::to_string(year) + "-" + std::to_string(month) + "-" +
                           std::to_string(day) + " is not a valid date; the object stays as it is");
    // Still empty after the error line, so the caller has to test it before use.
    return midnight;
}

} // namespace bulwark
