#pragma once
// Calendar dates on the device's local wall clock, for the dated behaviours. Both sides
// of a comparison are local times counted on one line, so no time-zone rule is needed
// beyond the clock's offset at the present moment.
#include "engine/services/Clock.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace bulwark {

using LocalTime = std::chrono::local_seconds;

// 00:00 of year-month-day; none when the three do not form a date (month 13, 30
// February, the zeros of an unset date).
std::optional<LocalTime> LocalMidnight(int year, int month, int day);
LocalTime LocalNow(const engine::Clock& clock);

// LocalMidnight, or an error line naming `who` and the date when it is no date.
std::optional<LocalTime> LocalMidnightOrLog(std::string_view who, int year, int month, int day);

} // namespace bulwark
