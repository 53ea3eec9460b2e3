/*
 * Copies each named event and passes it to the implementation's Deliver; the recording one keeps a
 * bounded queue.
 */
#include "engine/services/Analytics.h"

#include "engine/Log.h"

namespace bulwark::engine {

void Analytics::LogEvent(std::string_view name, std::initializer_list<AnalyticsParam> params) {
    if (name.empty()) {
        Log::Warning("analytics: dropped an event without a name");
        return;
    }
    Deliver(AnalyticsEvent{std::string(name), {}, std::vector<AnalyticsParam>(params)});
}

void RecordingAnalytics::Deliver(AnalyticsEvent event) {
    // Makes room first: the 257th event pushes out the first.
    if (events_.size() >= kCapacity) events_.pop_front();
    events_.push_back(std::move(event));
}

} // namespace bulwark::engine
