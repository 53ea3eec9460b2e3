/*
 * Logs events and compares what reaches the JSON lines file and the in-memory list of recent
 * events, down to the exact text. Analytics and Paths keep their state for the whole process, so
 * the fixture gives each test a temporary data folder, the default file and an empty list, and
 * puts these back afterwards. The tests log, read the file back by lines and match them against
 * literal JSON. A small decoder written here, independent of the writer, shows that escaped text
 * can be turned back into the original.
 */
#include "engine/Analytics.h"
#include "engine/Log.h"
#include "engine/Paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace bulwark::engine {
namespace {

namespace fs = std::filesystem;

// A file that does not exist gives an empty list instead of an error, so callers check the number
// of lines before they index. Binary mode keeps stray carriage returns visible in the result.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Decodes the JSON string literal that starts at text[pos] (BMP escapes only).
std::string DecodeJsonString(const std::string& text, std::size_t& pos) {
    // The position must stand on the opening quote. It is passed by reference and ends up just
    // after the closing one.
    EXPECT_EQ(text[pos], '"');
    std::string out;
    for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
        // Unsigned, because bytes of UTF-8 text from 0x80 up would be negative in a signed char
        // and fail the control character check below.
        unsigned char c = static_cast<unsigned char>(text[pos]);
        EXPECT_GE(c, 0x20) << "raw control character in JSON text";
        if (c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        char e = text[++pos];
        switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
            // The position is on the 'u' here, with four hex digits after it. Adding 4 leaves it
            // on the last digit, and the loop's own increment moves past that.
            unsigned cp = std::stoul(text.substr(pos + 1, 4), nullptr, 16);
            pos += 4;
            // Writes the code point back as one, two or three UTF-8 bytes. For example, 0x0007
            // stays the single byte 07, while 0xFFFD becomes EF BF BD.
            if (cp < 0x80) out += static_cast<char>(cp);
            else if (cp < 0x800) out += {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
            else
                out += {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                        static_cast<char>(0x80 | (cp & 0x3F))};
            break;
        }
        default: ADD_FAILURE() << "bad escape \\" << e;
        }
    }
    ++pos;
    return out;
}

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Not const, since mkdtemp replaces the X characters in place with the name it has chosen.
        std::string pattern = (fs::temp_directory_path() / "bulwark-analytics-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        Paths::SetDataDirOverride(dir_);
        // An empty path returns to the default file, which lies under the data folder set just
        // above.
        Analytics::SetFile({});
        Analytics::ClearRecent();
    }
    void TearDown() override {
        // The static state outlives the fixture, so it is reset here; otherwise the next test
        // would inherit a path into a deleted folder.
        Analytics::SetFile({});
        Analytics::ClearRecent();
        Paths::SetDataDirOverride({});
        // With an error code the removal reports failure without throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

// No file is chosen here, so logging itself has to create the state folder and the file in it.
TEST_F(AnalyticsTest, EventIsOneJsonLineInTheStateFolder) {
    Analytics::LogEvent("soundOnOff", {{"MusicVolume", "Off"}});
    Analytics::LogEvent("CrossPromotionShown");
    EXPECT_EQ(Analytics::File(), dir_ / "state" / "analytics.jsonl");
    auto lines = ReadLines(dir_ / "state" / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    // The time varies from run to run, so its form alone is matched: date, time with milliseconds,
    // and Z for UTC.
    const std::regex first(
        R"(\{"event":"soundOnOff","time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","params":\{"MusicVolume":"Off"\}\})");
    EXPECT_TRUE(std::regex_match(lines[0], first)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\{"event":"CrossPromotionShown","time":"[^"]+","params":\{\}\})")))
        << lines[1];

    ASSERT_EQ(Analytics::Recent().size(), 2u);
    const auto& event = Analytics::Recent()[0];
    EXPECT_EQ(event.name, "soundOnOff");
    ASSERT_EQ(event.params.size(), 1u);
    EXPECT_EQ(event.params[0].name, "MusicVolume");
    EXPECT_EQ(std::get<std::string>(event.params[0].value), "Off");
    // The kept event and the written line must share one timestamp, not take the clock twice.
    EXPECT_NE(lines[0].find("\"time\":\"" + event.time + "\""), std::string::npos);
}

TEST_F(AnalyticsTest, ParameterKindsAndNumbers) {
    std::string text = "from string";
    Analytics::LogEvent("kinds", {{"s", "v"}, {"str", text}, {"view", std::string_view("sv")}, {"n", 3},
                                  {"neg", -0.25}, {"f", 2.5f}, {"big", 1234567890123LL}, {"yes", true},
                                  {"no", false}, {"nan", std::numeric_limits<double>::quiet_NaN()},
                                  {"inf", std::numeric_limits<double>::infinity()}, {"third", 1.0 / 3}});
    auto lines = ReadLines(Analytics::File());
    ASSERT_EQ(lines.size(), 1u);
    // Cuts away the event name and the changing time, so the rest can be compared as fixed text.
    const std::string params = lines[0].substr(lines[0].find("\"params\":"));
    // JSON has no notation for NaN or infinity, so both are written as null. Whole numbers get no
    // decimal point, and one third is written with 16 digits, enough to read back the same double.
    EXPECT_EQ(params, R"("params":{"s":"v","str":"from string","view":"sv","n":3,"neg":-0.25,"f":2.5,)"
                      R"("big":1234567890123,"yes":true,"no":false,"nan":null,"inf":null,)"
                      R"("third":0.3333333333333333}})");
    // Index 7 is the "yes" parameter; it must be kept as a bool and not turn into the number 1.
    EXPECT_TRUE(std::holds_alternative<bool>(Analytics::Recent()[0].params[7].value));
}

TEST_F(AnalyticsTest, TextsAreEscapedAndReadBackUnchanged) {
    struct Case {
        std::string raw;
        std::string escaped; // as written between the quotes
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"say \"hi\"", R"(say \"hi\")"},
        {R"(C:\path\)", R"(C:\\path\\)"},
        {"two\nlines\r\n", R"(two\nlines\r\n)"},
        {"tab\tbell\a\b\f", R"(tab\tbell\u0007\b\f)"},
        {std::string("\x01\x1f\x7f", 3), "\\u0001\\u001f\x7f"},
        {"Gr\xC3\xB6\xC3\x9F" "e \xE2\x9C\x93 \xF0\x9F\x8E\xAF", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x9C\x93 \xF0\x9F\x8E\xAF"},
        {"</script>", "</script>"},
    };
    for (const auto& c : cases) {
        Analytics::ClearRecent();
        // The log appends, so without removing the file the second case would find two lines.
        fs::remove(Analytics::File());
        // The same text serves as event name, parameter name and value, so one line tests the
        // escaping in three places.
        Analytics::LogEvent(c.raw, {{c.raw, c.raw}});
        auto lines = ReadLines(Analytics::File());
        ASSERT_EQ(lines.size(), 1u) << c.escaped;
        const std::string& line = lines[0];
        const std::string q = "\"" + c.escaped + "\"";
        EXPECT_EQ(line.find("{\"event\":" + q + ","), 0u) << line;
        EXPECT_NE(line.find("\"params\":{" + q + ":" + q + "}}"), std::string::npos) << line;
        // The prefix is 9 characters long, so index 9 is the opening quote the decoder expects.
        std::size_t pos = std::string("{\"event\":").size();
        EXPECT_EQ(DecodeJsonString(line, pos), c.raw);
    }
}

TEST_F(AnalyticsTest, InvalidUtf8BecomesReplacementCharacter) {
    // Each invalid byte is replaced by itself, not the broken sequence as a whole: the encoded
    // surrogate ED A0 80 gives three replacements, and the cut sequence E2 82 gives two. The first
    // literal is split because the hex escape would otherwise swallow the b.
    const std::pair<std::string, std::string> cases[] = {
        {"a\xff" "b", "a\\ufffdb"},
        {"cut \xE2\x82", "cut \\ufffd\\ufffd"},
        {"overlong \xC0\xAF", "overlong \\ufffd\\ufffd"},
        {"surrogate \xED\xA0\x80", "surrogate \\ufffd\\ufffd\\ufffd"},
        {"lone \x80 continuation", "lone \\ufffd continuation"},
    };
    for (const auto& [raw, escaped] : cases) {
        // Built by hand with a fixed time, so the complete line can be compared without a file or
        // a clock.
        AnalyticsEvent event{"e", "t", {{"k", raw}}};
        EXPECT_EQ(Analytics::ToJsonLine(event), R"({"event":"e","time":"t","params":{"k":")" + escaped + "\"}}");
    }
}

TEST_F(AnalyticsTest, AppendsToExistingFileAndFollowsSetFile) {
    fs::path custom = dir_ / "elsewhere" / "events.jsonl";
    // The folder "elsewhere" is not made by the test; it has to come into being along with the
    // file.
    Analytics::SetFile(custom);
    std::ofstream(dir_ / "placeholder");
    Analytics::LogEvent("one");
    Analytics::LogEvent("two", {{"n", 2}});
    Analytics::SetFile({});
    Analytics::LogEvent("three");
    auto lines = ReadLines(custom);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("{\"event\":\"one\"", 0), 0u);
    EXPECT_EQ(lines[1].rfind("{\"event\":\"two\"", 0), 0u);
    // Just "three" may be here: the first two events went to the custom file, and the empty path
    // led back to the default one.
    EXPECT_EQ(ReadLines(dir_ / "state" / "analytics.jsonl").size(), 1u);
}

TEST_F(AnalyticsTest, UnwritableFileIsLoggedAndEventStillKept) {
    // A folder at the file's own path cannot be opened for writing, which forces the failure.
    fs::create_directories(dir_ / "a-folder");
    Analytics::SetFile(dir_ / "a-folder");
    LogCapture log;
    Analytics::LogEvent("shareEvent", {{"ok", true}});
    EXPECT_TRUE(log.Contains("analytics: cannot open " + (dir_ / "a-folder").string()));
    ASSERT_EQ(Analytics::Recent().size(), 1u);
    EXPECT_EQ(Analytics::Recent()[0].name, "shareEvent");
}

TEST_F(AnalyticsTest, NamelessEventIsDroppedWithWarning) {
    LogCapture log;
    Analytics::LogEvent("");
    EXPECT_TRUE(log.Contains("without a name"));
    EXPECT_TRUE(Analytics::Recent().empty());
    // The event is refused before anything is written, so even the empty file must not appear.
    EXPECT_FALSE(fs::exists(Analytics::File()));
}

TEST_F(AnalyticsTest, RecentKeepsTheNewestEvents) {
    // Five more than the list holds, so e0 to e4 have to drop out and e5 becomes the oldest one
    // kept.
    const int total = static_cast<int>(Analytics::kRecentCapacity) + 5;
    for (int i = 0; i < total; ++i) Analytics::LogEvent("e" + std::to_string(i));
    const auto& recent = Analytics::Recent();
    ASSERT_EQ(recent.size(), Analytics::kRecentCapacity);
    EXPECT_EQ(recent.front().name, "e5");
    EXPECT_EQ(recent.back().name, "e" + std::to_string(total - 1));
    // The limit applies to memory alone; the file still has a line for every event.
    EXPECT_EQ(ReadLines(Analytics::File()).size(), static_cast<std::size_t>(total));
    Analytics::ClearRecent();
    EXPECT_TRUE(Analytics::Recent().empty());
}

} // namespace
} // namespace bulwark::engine
