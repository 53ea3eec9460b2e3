/*
 * Turns one analytics event at a time into a line of JSON and appends it to a file. Deliver stamps
 * the event from the clock, sees to the folder, has ToJsonLine build the text and gives it to
 * AppendLine. The file is opened and closed for each event, so no descriptor or buffered text is
 * held between calls.
 */
#include "platform/JsonLinesAnalytics.h"

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/services/Clock.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace bulwark::platform {

using engine::AnalyticsEvent;
using engine::Log;

namespace {

std::string FormatUtc(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    std::time_t seconds = system_clock::to_time_t(now);
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    if (millis < 0) millis += 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // strftime's count leaves out its terminator, so the milliseconds overwrite that terminator; 7
    // ms becomes .007Z.
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis));
    return text;
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    std::size_t n;
    std::uint32_t min;
    std::uint32_t cp;
    if (c < 0x80) return 1;
    // min is the smallest code point that needs n bytes; cp starts with the lead byte's payload
    // bits.
    if ((c & 0xE0) == 0xC0) n = 2, min = 0x80, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 3, min = 0x800, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 4, min = 0x10000, cp = c & 0x07;
    else return 0;
    // Must come before the loop, which would otherwise read past the end of a cut-off sequence.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts at 3 and becomes 0xC0 | 0x29 = 0xE9.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses overlong forms, surrogates and values above U+10FFFF. C0 80 decodes to 0, below its
    // min of 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

void AppendString(std::string& out, std::string_view s) {
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '"': out += "\\\""; ++i; continue;
        case '\\': out += "\\\\"; ++i; continue;
        case '\n': out += "\\n"; ++i; continue;
        case '\r': out += "\\r"; ++i; continue;
        case '\t': out += "\\t"; ++i; continue;
        case '\b': out += "\\b"; ++i; continue;
        case '\f': out += "\\f"; ++i; continue;
        default: break;
        }
        if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
            ++i;
            continue;
        }
        std::size_t n = Utf8Length(s, i);
        if (n == 0) {
            out += "\\ufffd";
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    out += '"';
}

void AppendNumber(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, v); // shortest text that reads back the same
    // to_chars writes no terminator; result.ptr marks the end of the digits.
    out.append(text, result.ptr);
}

bool AppendLine(const std::filesystem::path& file, const std::string& line) {
    // One write on an O_APPEND descriptor, so lines from two processes do not interleave.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::RunNotice(engine::LogLevel::Error, "analytics: cannot open " + file.string() + ": " + std::strerror(errno));
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < line.size()) {
        ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Log::Error("analytics: cannot write to " + file.string() + ": " + std::strerror(errno));
            ok = false;
            break;
        }
        // write may take only part of the line, so the next pass continues from the first
        // unwritten byte.
        done += static_cast<std::size_t>(n);
    }
    // close can report a delayed write error; it is logged only when no write failed before it.
    if (::close(fd) != 0 && ok) {
        Log::Error("analytics: cannot write to " + file.string() + ": " + std::strerror(errno));
        ok = false;
    }
    return ok;
}

} // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file, std::shared_ptr<const engine::Clock> clock)
    : file_(std::move(file)), clock_(clock ? std::move(clock) : std::make_shared<engine::SystemClock>()) {}

JsonLinesAnalytics::~JsonLinesAnalytics() = default;

std::string JsonLinesAnalytics::ToJsonLine(const AnalyticsEvent& event) {
    std::string out = "{\"event\":";
    AppendString(out, event.name);
    out += ",\"time\":";
    AppendString(out, event.time);
    out += ",\"params\":{";
    bool first = true;
    for (const auto& p : event.params) {
        if (!first) out += ',';
        first = false;
        AppendString(out, p.name);
        out += ':';
        // Text and number are tried first, which leaves bool; std::get would throw on any other
        // type.
        if (auto s = std::get_if<std::string>(&p.value)) AppendString(out, *s);
        else if (auto d = std::get_if<double>(&p.value)) AppendNumber(out, *d);
        else out += std::get<bool>(p.value) ? "true" : "false";
    }
    out += "}}";
    return out;
}

void JsonLinesAnalytics::Deliver(AnalyticsEvent event) {
    // Replaces whatever time the event arrived with.
    event.time = FormatUtc(clock_->NowUtc());
    // A bare file name has no parent folder to make.
    if (file_.has_parent_path()) engine::Paths::EnsureDir(file_.parent_path());
    // The newline is joined on first so that it goes out in the same write as its line.
    AppendLine(file_, ToJsonLine(event) + '\n');
}

} // namespace bulwark::platform
