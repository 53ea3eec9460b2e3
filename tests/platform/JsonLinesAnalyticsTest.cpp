/*
 * Logs analytics events through JsonLinesAnalytics into a real file and checks the JSON text that
 * arrives, one object per line. A fixture supplies a temporary folder and a clock moved by hand,
 * so whole lines can be compared exactly, timestamps included. Tests write with LogEvent and read
 * back with ReadLines, while the one for invalid UTF-8 calls ToJsonLine directly and touches no
 * file. The escaping test also decodes the written text again, so both the exact form and the
 * round trip are checked. Failure cases start a log capture before the event, because the sink
 * reports problems only through the log.
 */
#include "platform/JsonLinesAnalytics.h"

#include "engine/Log.h"
#include "engine/services/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace bulwark::platform {
namespace {

using engine::AnalyticsEvent;
using engine::LogCapture;

namespace fs = std::filesystem;

// Splits at newlines and drops them, but keeps a carriage return. A raw newline inside an event
// would thus show up as an extra line, and a missing file gives an empty list.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Decodes the JSON string literal that starts at text[pos] (BMP escapes only).
std::string DecodeJsonString(const std::string& text, std::size_t& pos) {
    // On entry pos must stand on the opening quote. On return it is just past the closing one.
    EXPECT_EQ(text[pos], '"');
    std::string out;
    for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        // JSON forbids raw control characters inside strings, so one found here means the writer
        // missed an escape.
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
            unsigned cp = std::stoul(text.substr(pos + 1, 4), nullptr, 16);
            // Stops on the last hex digit, because the loop's own increment steps past it.
            pos += 4;
            // Turns the code point back into UTF-8 of one, two or three bytes. For example, 0007
            // gives the single byte 07, and fffd gives EF BF BD.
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

// Each test gets its own temporary folder, which is removed afterwards with errors ignored.
// Nothing is written until a test logs an event.
class JsonLinesAnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "bulwark-analytics-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The "state" folder is deliberately not created here, so the first event has to create
        // it.
        file_ = dir_ / "state" / "analytics.jsonl";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // 2024-05-01T12:34:56.789Z
    std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>(
        engine::Clock::TimePoint(std::chrono::milliseconds(1714566896789LL)));
    fs::path dir_;
    fs::path file_;
};

TEST_F(JsonLinesAnalyticsTest, EachEventIsOneLineStampedByTheClockInAFolderMadeOnDemand) {
    JsonLinesAnalytics analytics(file_, clock_);
    analytics.LogEvent("soundOnOff", {{"MusicVolume", "Off"}});
    // 56.789 s plus 1.211 s is exactly 58 s, so the second stamp shows that zero milliseconds are
    // still written as three digits.
    clock_->Advance(std::chrono::milliseconds(1211));
    analytics.LogEvent("CrossPromotionShown");
    EXPECT_EQ(ReadLines(file_), (std::vector<std::string>{
                                    R"({"event":"soundOnOff","time":"2024-05-01T12:34:56.789Z","params":{"MusicVolume":"Off"}})",
                                    R"({"event":"CrossPromotionShown","time":"2024-05-01T12:34:58.000Z","params":{}})"}));
}

TEST_F(JsonLinesAnalyticsTest, WithoutAClockTheSystemTimeIsWritten) {
    JsonLinesAnalytics analytics(file_);
    analytics.LogEvent("e");
    auto lines = ReadLines(file_);
    ASSERT_EQ(lines.size(), 1u);
    // The real time cannot be predicted, so just the shape is matched: UTC, with three digits of
    // milliseconds.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\{"event":"e","time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","params":\{\}\})")))
        << lines[0];
}

TEST_F(JsonLinesAnalyticsTest, ParameterKindsAndNumbers) {
    JsonLinesAnalytics analytics(file_, clock_);
    std::string text = "from string";
    // A string literal converts to bool more readily than to a string class, so "s" checks that it
    // is still written as text. NaN and infinity have no JSON form and become null. Parameters
    // keep the order in which they were given.
    analytics.LogEvent("kinds", {{"s", "v"}, {"str", text}, {"view", std::string_view("sv")}, {"n", 3},
                                 {"neg", -0.25}, {"f", 2.5f}, {"big", 1234567890123LL}, {"yes", true},
                                 {"no", false}, {"nan", std::numeric_limits<double>::quiet_NaN()},
                                 {"inf", std::numeric_limits<double>::infinity()}, {"third", 1.0 / 3}});
    auto lines = ReadLines(file_);
    ASSERT_EQ(lines.size(), 1u);
    const std::string params = lines[0].substr(lines[0].find("\"params\":"));
    EXPECT_EQ(params, R"("params":{"s":"v","str":"from string","view":"sv","n":3,"neg":-0.25,"f":2.5,)"
                      R"("big":1234567890123,"yes":true,"no":false,"nan":null,"inf":null,)"
                      R"("third":0.3333333333333333}})");
}

TEST_F(JsonLinesAnalyticsTest, TextsAreEscapedAndReadBackUnchanged) {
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
    JsonLinesAnalytics analytics(file_, clock_);
    for (const auto& c : cases) {
        // Events are appended, so the file is removed each time to leave a single line to read.
        // The same sink object then has to create it anew.
        fs::remove(file_);
        // The text is used as event name, key and value at once, so all three places must be
        // escaped alike.
        analytics.LogEvent(c.raw, {{c.raw, c.raw}});
        auto lines = ReadLines(file_);
        ASSERT_EQ(lines.size(), 1u) << c.escaped;
        const std::string& line = lines[0];
        const std::string q = "\"" + c.escaped + "\"";
        EXPECT_EQ(line.find("{\"event\":" + q + ","), 0u) << line;
        EXPECT_NE(line.find("\"params\":{" + q + ":" + q + "}}"), std::string::npos) << line;
        // The prefix is nine characters long, which puts pos on the opening quote of the event
        // name, as DecodeJsonString requires.
        std::size_t pos = std::string("{\"event\":").size();
        EXPECT_EQ(DecodeJsonString(line, pos), c.raw);
    }
}

TEST_F(JsonLinesAnalyticsTest, InvalidUtf8BecomesReplacementCharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\xff" "b", "a\\ufffdb"},
        {"cut \xE2\x82", "cut \\ufffd\\ufffd"},
        {"overlong \xC0\xAF", "overlong \\ufffd\\ufffd"},
        {"surrogate \xED\xA0\x80", "surrogate \\ufffd\\ufffd\\ufffd"},
        {"lone \x80 continuation", "lone \\ufffd continuation"},
    };
    for (const auto& [raw, escaped] : cases) {
        AnalyticsEvent event{"e", "t", {{"k", raw}}};
        EXPECT_EQ(JsonLinesAnalytics::ToJsonLine(event), R"({"event":"e","time":"t","params":{"k":")" + escaped + "\"}}");
    }
}

TEST_F(JsonLinesAnalyticsTest, AppendsToAnExistingFile) {
    fs::create_directories(file_.parent_path());
    // The line already there must survive, so the sink may not truncate the file when it is
    // constructed or at the first event.
    std::ofstream(file_) << "{\"event\":\"earlier\"}\n";
    JsonLinesAnalytics analytics(file_, clock_);
    analytics.LogEvent("one");
    analytics.LogEvent("two", {{"n", 2}});
    auto lines = ReadLines(file_);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "{\"event\":\"earlier\"}");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(lines[1].rfind("{\"event\":\"one\"", 0), 0u);
    EXPECT_EQ(lines[2].rfind("{\"event\":\"two\"", 0), 0u);
}

TEST_F(JsonLinesAnalyticsTest, UnwritableFileIsLogged) {
    // A folder stands where the log file should be, so opening it for writing fails whatever the
    // user's permissions are.
    fs::create_directories(dir_ / "a-folder");
    JsonLinesAnalytics analytics(dir_ / "a-folder", clock_);
    LogCapture log;
    analytics.LogEvent("shareEvent", {{"ok", true}});
    EXPECT_TRUE(log.Contains("analytics: cannot open " + (dir_ / "a-folder").string()));
}

TEST_F(JsonLinesAnalyticsTest, NamelessEventIsDroppedWithWarning) {
    JsonLinesAnalytics analytics(file_, clock_);
    LogCapture log;
    analytics.LogEvent("");
    EXPECT_TRUE(log.Contains("without a name"));
    // The event is refused before any output is opened, so not even an empty file appears.
    EXPECT_FALSE(fs::exists(file_));
}

} // namespace
} // namespace bulwark::platform
