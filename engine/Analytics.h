#pragma once
// Analytics sink: each event becomes one JSON line
//   {"event":"name","time":"2024-05-01T12:34:56.789Z","params":{"k":"v","n":3,"b":true}}
// appended to analytics.jsonl in Paths::StateDir() (or the file set with SetFile).
// Texts are escaped as JSON and invalid UTF-8 becomes U+FFFD; numbers that are not
// finite are written as null. The last kRecentCapacity events stay in memory for tests.
// A write failure is logged and the event is still kept in Recent(). Main thread only.
#include <concepts>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bulwark::engine {

struct AnalyticsParam {
    using Value = std::variant<std::string, double, bool>;

    AnalyticsParam(std::string name, const char* value) : name(std::move(name)), value(std::string(value ? value : "")) {}
    AnalyticsParam(std::string name, std::string value) : name(std::move(name)), value(std::move(value)) {}
    AnalyticsParam(std::string name, std::string_view value) : name(std::move(name)), value(std::string(value)) {}
    AnalyticsParam(std::string name, double value) : name(std::move(name)), value(value) {}
    AnalyticsParam(std::string name, bool value) : name(std::move(name)), value(value) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    AnalyticsParam(std::string name, T value) : name(std::move(name)), value(static_cast<double>(value)) {}

    std::string name;
    Value value;
};

struct AnalyticsEvent {
    std::string name;
    std::string time; // ISO-8601 UTC
    std::vector<AnalyticsParam> params;
};

class Analytics {
public:
    static constexpr std::size_t kRecentCapacity = 64;

    // An empty path restores the default, Paths::StateDir()/"analytics.jsonl".
    static void SetFile(std::filesystem::path file);
    static std::filesystem::path File();
    // An event without a name is dropped with a warning.
    static void LogEvent(std::string_view name, std::initializer_list<AnalyticsParam> params = {});
    // Oldest first.
    static const std::vector<AnalyticsEvent>& Recent();
    static void ClearRecent();
    // The JSON line written for event (without the newline).
    static std::string ToJsonLine(const AnalyticsEvent& event);
};

} // namespace bulwark::engine
