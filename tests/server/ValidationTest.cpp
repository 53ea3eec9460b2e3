// Names and identifiers at the edge of what is accepted.
#include "common/Base64.h"
#include "server/Validation.h"

#include <gtest/gtest.h>

namespace bulwark::board {
namespace {

// The table pairs each name with whether it is accepted, so a new edge case is one more row. A
// name is judged as UTF-8 text: bytes that are no valid encoding are refused, as are control
// characters and names of nothing but spaces, while a space inside a name is fine.
TEST(ValidationTest, PlayerNames) {
    struct Case {
        std::string name;
        bool ok;
    };
    // The 24 limit counts code points: 25 times x fails, yet a two-byte é with 23 letters passes.
    // The name holding a NUL is built with its length, because a plain literal would end at the
    // NUL and test only "a".
    const std::vector<Case> cases = {
        {"Ann", true},
        {"Zoë", true},
        {"日本語の名前", true},
        {"🎯🎯", true},
        {"a b", true},
        {std::string(24, 'x'), true},
        {std::string(25, 'x'), false},
        {std::string(24, '\xC3') , false},           // lead bytes with no continuation
        {"\xC3\xA9" + std::string(23, 'e'), true},  // 24 code points, 25 bytes
        {"", false},
        {"   ", false},
        {"a\nb", false},
        {"a\tb", false},
        {"a\x7F", false},
        {"a\xC2\x85", false},          // U+0085, a C1 control
        {"\xE2\x80\xA8", false},       // line separator
        {"\xC0\xAF", false},           // overlong '/'
        {"\xED\xA0\x80", false},       // a surrogate
        {"\xF4\x90\x80\x80", false},   // past U+10FFFF
        {"\xE2\x82", false},           // truncated
        {"\x80", false},               // a lone continuation byte
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) EXPECT_EQ(!NameProblem(c.name).has_value(), c.ok) << '"' << c.name << '"';
}

// These names must survive being part of a key or a path, so separators, braces, colons, percent
// signs and parent folders are refused.
TEST(ValidationTest, IdentifiersThatBecomeKeys) {
    EXPECT_TRUE(IsBoardName("main"));
    EXPECT_TRUE(IsBoardName("daily-2"));
    for (const char* bad : {"", "..", "../x", "Main", "a b", "a{b}", "a:b", "-a", "_a", "a/b", "a%2f"})
        EXPECT_FALSE(IsBoardName(bad)) << bad;
    EXPECT_FALSE(IsBoardName(std::string(33, 'a')));
    // Achievement ids may hold a dot, but not at the start, which also rules out "." and "..".
    EXPECT_TRUE(IsAchievementId("first.wave"));
    for (const char* bad : {"", ".", "..", ".hidden", "a/b", "a b"}) EXPECT_FALSE(IsAchievementId(bad)) << bad;
    EXPECT_TRUE(IsPlayerId(std::string(32, 'f')));
    EXPECT_FALSE(IsPlayerId(std::string(32, 'F')));
    EXPECT_FALSE(IsPlayerId(std::string(31, 'f')));
    EXPECT_TRUE(IsDay("2026-12-26"));
    for (const char* bad : {"2026-13-01", "2026-00-10", "2026-1-1", "../../x", "2026-12-32"}) EXPECT_FALSE(IsDay(bad));
}

TEST(ValidationTest, Base64RoundTripsAndRefusesWhatIsNot) {
    // The lengths cover each padding: one byte ends in two signs, two bytes in one, three in none.
    for (const std::string& bytes : std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x80", 3)}) {
        const auto back = Base64Decode(Base64Encode(bytes));
        ASSERT_TRUE(back.has_value()) << bytes;
        EXPECT_EQ(std::string(back->begin(), back->end()), bytes);
    }
    EXPECT_EQ(Base64Encode("abcd"), "YWJjZA==");
    // Padding counts here: too little, in the middle or followed by a digit is refused, not
    // repaired.
    for (const char* bad : {"YWJjZA=", "YW=jZA==", "Y===", "YWJj ZA==", "YWJjZA=A", "!!!!"})
        EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
}

}  // namespace
}  // namespace bulwark::board
