/*
 * Checks the in-memory analytics recorder that a new World starts with. Events go in through
 * LogEvent and are read back from events(), oldest first, with their parameters in the order
 * given. The recorder keeps a bounded number of events and refuses one without a name, which
 * leaves a log line instead.
 */
#include "engine/services/Analytics.h"

#include "engine/Log.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <string>

namespace bulwark::engine {
namespace {

TEST(RecordingAnalyticsTest, AFreshWorldRecordsInMemory) {
    World world;
    auto* recorded = dynamic_cast<RecordingAnalytics*>(world.services().analytics.get());
    ASSERT_NE(recorded, nullptr);
    LogCapture log;
    world.services().analytics->LogEvent("soundOnOff", {{"MusicVolume", "Off"}, {"n", 2}});
    // The empty name must reach the log but not the list, which is why the size below is 1 after
    // two calls.
    world.services().analytics->LogEvent("");
    EXPECT_TRUE(log.Contains("without a name"));
    ASSERT_EQ(recorded->events().size(), 1u);
    const AnalyticsEvent& e = recorded->events()[0];
    EXPECT_EQ(e.name, "soundOnOff");
    ASSERT_EQ(e.params.size(), 2u);
    EXPECT_EQ(e.params[0].name, "MusicVolume");
    EXPECT_EQ(std::get<std::string>(e.params[0].value), "Off");
    EXPECT_EQ(std::get<double>(e.params[1].value), 2.0);
}

TEST(RecordingAnalyticsTest, KeepsTheNewestEvents) {
    RecordingAnalytics analytics;
    // Five more than fit, so e0 to e4 are pushed out and e5 becomes the oldest one left.
    const int total = static_cast<int>(RecordingAnalytics::kCapacity) + 5;
    for (int i = 0; i < total; ++i) analytics.LogEvent("e" + std::to_string(i));
    ASSERT_EQ(analytics.events().size(), RecordingAnalytics::kCapacity);
    EXPECT_EQ(analytics.events().front().name, "e5");
    EXPECT_EQ(analytics.events().back().name, "e" + std::to_string(total - 1));
    analytics.Clear();
    EXPECT_TRUE(analytics.events().empty());
}

} // namespace
} // namespace bulwark::engine
