#pragma once
// The desktop's analytics: each event becomes one JSON line
//   {"event":"name","time":"2024-05-01T12:34:56.789Z","params":{"k":"v","n":3,"b":true}}
// appended to a file (app/ uses analytics.jsonl in Paths::StateDir()); its folder is
// made when missing. Texts are escaped as JSON and invalid UTF-8 becomes U+FFFD;
// numbers that are not finite are written as null. A write failure is logged and the
// event dropped. Main thread only.
#include "engine/services/Analytics.h"

#include <filesystem>
#include <memory>
#include <string>

namespace bulwark::engine {
class Clock;
}

namespace bulwark::platform {

class JsonLinesAnalytics final : public engine::Analytics {
public:
    // The time stamps come from `clock` (the system clock when null).
    explicit JsonLinesAnalytics(std::filesystem::path file, std::shared_ptr<const engine::Clock> clock = nullptr);
    ~JsonLinesAnalytics() override;

    const std::filesystem::path& file() const { return file_; }
    // The JSON line written for event (without the newline).
    static std::string ToJsonLine(const engine::AnalyticsEvent& event);

private:
    void Deliver(engine::AnalyticsEvent event) override;

    std::filesystem::path file_;
    std::shared_ptr<const engine::Clock> clock_;
};

} // namespace bulwark::platform
