#pragma once
// Analytics: a named event with named parameters (texts, numbers, yes/no). Logging
// never fails as far as the caller can tell: where an implementation cannot deliver an
// event it logs why and drops it. An event without a name is dropped with a warning
// before any implementation sees it. Main thread only; nothing calls back.
#include <concepts>
#include <cstddef>
#include <deque>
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
    std::string time; // ISO-8601 UTC; empty where the implementation keeps no time
    std::vector<AnalyticsParam> params;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    void LogEvent(std::string_view name, std::initializer_list<AnalyticsParam> params = {});

private:
    // Receives only named events.
    virtual void Deliver(AnalyticsEvent event) = 0;
};

// Keeps the newest kCapacity events in memory and writes nothing: the default of every
// World, so tests and bare Worlds never touch the user's files.
class RecordingAnalytics final : public Analytics {
public:
    static constexpr std::size_t kCapacity = 256;
    // Oldest first.
    const std::deque<AnalyticsEvent>& events() const { return events_; }
    void Clear() { events_.clear(); }

private:
    void Deliver(AnalyticsEvent event) override;
    std::deque<AnalyticsEvent> events_;
};

} // namespace bulwark::engine
