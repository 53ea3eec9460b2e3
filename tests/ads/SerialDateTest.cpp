#include "ads/SerialDate.h"

#include <gtest/gtest.h>

using bulwark::SerialDate;
using bulwark::engine::ManualClock;
using namespace std::chrono;

namespace {

constexpr std::int64_t kHour = 3600 * SerialDate::kTicksPerSecond;

// A clock whose local time is `local` at UTC offset `offsetHours`.
ManualClock ClockAt(std::int64_t local, int offsetHours) {
    const std::int64_t utc = local - offsetHours * kHour;
    return ManualClock(SerialDate::ToTimePoint(utc), hours(offsetHours));
}

} // namespace

// The stored texts were worked out by hand from the definition: UTC ticks in bits 0-61,
// bit 63 set, signed decimal.
TEST(SerialDate, WritesAndReadsFixedMomentsAcrossOffsetsAndYearEnds) {
    struct Case {
        const char* what;
        std::int64_t local;
        int offsetHours;
        const char* text;
        std::int64_t utc;
    } cases[] = {
        {"east of UTC", SerialDate::FromCivil(2026, 12, 24, 12), 1, "-8584034968854775808",
         SerialDate::FromCivil(2026, 12, 24, 11)},
        {"west of UTC, local year ends before UTC's", SerialDate::FromCivil(2026, 12, 31, 23, 30), -2,
         "-8584028398854775808", SerialDate::FromCivil(2027, 1, 1, 1, 30)},
        {"east of UTC, local new year still the old year in UTC", SerialDate::FromCivil(2027, 1, 1, 0, 30), 2,
         "-8584028506854775808", SerialDate::FromCivil(2026, 12, 31, 22, 30)},
        {"before year 1 in UTC wraps by 2^62", SerialDate::FromCivil(1, 1, 1), 1, "-4611686054427387904", -kHour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SerialDate::ToText(c.local, hours(c.offsetHours)), c.text);
        const auto utc = SerialDate::UtcTicksFromText(c.text);
        ASSERT_TRUE(utc.has_value());
        EXPECT_EQ(*utc, c.utc);
        const ManualClock clock = ClockAt(c.local, c.offsetHours);
        EXPECT_EQ(SerialDate::ToLocal(*utc, clock), c.local);
        if (c.local > SerialDate::kUnixEpochTicks) {  // within a clock's range
            EXPECT_EQ(SerialDate::LocalNow(clock), c.local);
        }
    }
}

TEST(SerialDate, ReadsBackInTheDevicesCurrentOffset) {
    const std::string text = SerialDate::ToText(SerialDate::FromCivil(2026, 12, 24, 12), hours(1));
    // The device has since moved five hours west of UTC.
    const ManualClock clock = ClockAt(SerialDate::FromCivil(2026, 12, 25, 8), -5);
    const std::int64_t local = SerialDate::ToLocal(*SerialDate::UtcTicksFromText(text), clock);
    EXPECT_EQ(SerialDate::GeneralText(local), "2026-12-24 06:00:00");
    // A late evening stored on the 28th is the 29th further east.
    const std::string late = SerialDate::ToText(SerialDate::FromCivil(2026, 1, 28, 23, 30), hours(0));
    EXPECT_EQ(SerialDate::DayOfMonth(SerialDate::ToLocal(*SerialDate::UtcTicksFromText(late), ClockAt(0, 1))), 29);
}

TEST(SerialDate, TextThatIsNotAStoredDateReadsAsNone) {
    for (const char* text : {"", "abc", "12/24/2026", "638000000000000000", "+5", "-", " -8584034968854775808",
                             "-8584034968854775808 ", "-8584034968854775808x", "-99999999999999999999",
                             "-1" /* bit 62 set: no date has it */})
        EXPECT_FALSE(SerialDate::UtcTicksFromText(text).has_value()) << '"' << text << '"';
}

TEST(SerialDate, ArithmeticStaysWithinTheCalendar) {
    EXPECT_EQ(SerialDate::AddClamped(SerialDate::kMaxTicks - 5, INT64_MAX), SerialDate::kMaxTicks);
    EXPECT_EQ(SerialDate::AddClamped(10, INT64_MIN), 0);
    // The last tick of 9999 in UTC still writes and reads back.
    const auto utc = SerialDate::UtcTicksFromText(SerialDate::ToText(SerialDate::kMaxTicks, hours(0)));
    ASSERT_TRUE(utc.has_value());
    EXPECT_EQ(*utc, SerialDate::kMaxTicks);
}
