// The frame pacer against a fake clock: how long it sleeps, and what it reports.
#include "platform/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace bulwark::platform {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

// Time moves only when the pacer sleeps or the "frame's work" is spent.
struct FakeWaiter : FramePacer::Waiter {
    Clock::time_point now{1s};
    std::vector<Clock::duration> sleeps;
    Clock::time_point Now() override { return now; }
    void SleepUntil(Clock::time_point deadline) override {
        sleeps.push_back(deadline - now);
        now = deadline;
    }
};

TEST(FramePacer, RateFollowsTheTargetOrTheDisplayAndDropsWhilePaused) {
    struct Case {
        int refresh, target;
        bool paused;
        int rate;
    } cases[] = {
        {144, 0, false, 144}, {0, 0, false, 60},  {0, -5, false, 60}, {144, 30, false, 30},
        {60, 240, false, 240}, {60, 0, true, 5},  {60, 2, true, 2},   {60, 100000, false, 1000},
    };
    for (const Case& c : cases) {
        FakeWaiter w;
        EXPECT_EQ(FramePacer(c.refresh, &w).RateFor(c.target, c.paused), c.rate)
            << c.refresh << " Hz, target " << c.target << (c.paused ? ", paused" : "");
    }
}

TEST(FramePacer, SleepsOutTheRestOfEachFrameAndReportsTheWholeFrame) {
    FakeWaiter w;
    FramePacer pacer(0, &w);
    w.now += 4ms; // this frame's work
    const float first = pacer.Wait(50, false);
    ASSERT_EQ(w.sleeps.size(), 1u);
    EXPECT_EQ(w.sleeps[0], 16ms);
    EXPECT_FLOAT_EQ(first, 0.020f);
    // Paused: the same loop now runs at a few frames a second.
    w.now += 1ms;
    EXPECT_FLOAT_EQ(pacer.Wait(50, true), 0.200f);
    EXPECT_EQ(w.sleeps.back(), 199ms);
}

TEST(FramePacer, ALateFrameIsNotMadeUpByABurst) {
    FakeWaiter w;
    FramePacer pacer(0, &w);
    // Slightly late: no sleep, and the next frame is shortened to keep the rhythm.
    w.now += 25ms;
    EXPECT_FLOAT_EQ(pacer.Wait(50, false), 0.025f);
    EXPECT_TRUE(w.sleeps.empty());
    w.now += 5ms;
    pacer.Wait(50, false);
    EXPECT_EQ(w.sleeps.back(), 10ms);
    // A stall of several periods starts afresh: the next frame gets its full period.
    w.now += 300ms;
    EXPECT_FLOAT_EQ(pacer.Wait(50, false), 0.300f);
    const std::size_t before = w.sleeps.size();
    w.now += 5ms;
    pacer.Wait(50, false);
    ASSERT_EQ(w.sleeps.size(), before + 1);
    EXPECT_EQ(w.sleeps.back(), 15ms);
}

} // namespace
} // namespace bulwark::platform
