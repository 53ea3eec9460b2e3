// Fuzz target for the stored-date reader: the ad pacing reads these texts back from the
// preference file, where anything may stand. Every value it accepts must survive every
// date operation the pacing applies to it. Built by scripts/fuzz.sh.
#include "ads/SerialDate.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

using namespace bulwark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto ticks = SerialDate::UtcTicksFromText(text);
    std::int64_t delta = 0;
    if (size >= sizeof delta) std::memcpy(&delta, data, sizeof delta);
    if (!ticks) return 0;
    const std::int64_t later = SerialDate::AddClamped(*ticks, delta);
    if (later < 0 || later > SerialDate::kMaxTicks) __builtin_trap();
    const int day = SerialDate::DayOfMonth(later);
    if (day < 1 || day > 31) __builtin_trap();
    if (SerialDate::GeneralText(later).empty()) __builtin_trap();
    (void)SerialDate::ToTimePoint(*ticks);
    const std::string stored = SerialDate::ToText(later, std::chrono::seconds(0));
    if (!SerialDate::UtcTicksFromText(stored)) __builtin_trap();  // what we write, we read
    return 0;
}
