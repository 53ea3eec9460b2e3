/*
 * Checks how coroutine routines are started, resumed and ended by a simulated world. Each test
 * starts routines on a component, advances time with Frames or RunFor and reads locals that the
 * routines change by reference. Those locals have to outlive the routines. StartRoutine runs a
 * routine up to its first wait at once; later steps come from the frames.
 */
#include "engine/Log.h"
#include "engine/World.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace bulwark::engine;
using bulwark::test::TestWorld;

namespace {

struct Host : Component {};

// Loops until stopped from outside. With 0 seconds it still waits, so the counter rises once per
// frame.
Routine CountEvery(int& counter, float seconds, bool realtime) {
    while (true) {
        if (realtime) co_await WaitForSecondsRealtime{seconds};
        else co_await WaitForSeconds{seconds};
        ++counter;
    }
}

Routine Steps(std::vector<int>& log) {
    log.push_back(1);
    co_await NextFrame{};
    log.push_back(2);
    co_await EndOfFrame{};
    log.push_back(3);
}

Routine Finished() { co_return; }

// Would spin forever inside StartRoutine if awaiting an ended routine did not suspend.
Routine WaitOnFinished(int& loops, RoutineHandle h) {
    while (true) {
        co_await h;
        ++loops;
    }
}

Routine Child(int& stage) {
    co_await WaitForSeconds{0.5f};
    stage = 1;
}

// Reads stage right after the await, so after becomes true only if the child had already finished.
Routine Parent(int& stage, bool& after) {
    co_await Child(stage);
    after = stage == 1;
}

Routine Throws() {
    co_await NextFrame{};
    throw std::runtime_error("boom");
}

} // namespace

TEST(RoutineTest, FirstStepRunsAtOnceThenOncePerFrame) {
    TestWorld t;
    auto& h = t.world.CreateObject("h").AddComponent<Host>();
    std::vector<int> log;
    h.StartRoutine(Steps(log));
    EXPECT_EQ(log, std::vector<int>{1});
    t.Frames(1);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3})) << "resumed after Update, then at the frame's end";
}

TEST(RoutineTest, ScaledWaitsFreezeAtScaleZeroWhileRealTimeWaitsGoOn) {
    TestWorld t;
    auto& h = t.world.CreateObject("h").AddComponent<Host>();
    int scaled = 0, real = 0;
    h.StartRoutine(CountEvery(scaled, 1.0f, false));
    h.StartRoutine(CountEvery(real, 1.0f, true));
    t.world.time().SetTimeScale(0);
    // The extra 0.05 s keeps the end clear of a tick boundary, so rounding in the frame steps
    // cannot change the count.
    t.RunFor(3.05f);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(real, 3);
    t.world.time().SetTimeScale(2);
    t.RunFor(2.05f);
    // 2.05 s at scale 2 is 4.1 scaled seconds, so four ticks; real time stands at 3.05 + 2.05 =
    // 5.1 s, so five.
    EXPECT_EQ(scaled, 4);
    EXPECT_EQ(real, 5);
}

TEST(RoutineTest, RoutinesEndWithTheirObjectButNotWithTheComponentsEnabledFlag) {
    TestWorld t;
    auto& o = t.world.CreateObject("h");
    auto& h = o.AddComponent<Host>();
    int n = 0;
    auto handle = h.StartRoutine(CountEvery(n, 0.0f, false));
    h.SetEnabled(false);
    t.Frames(2);
    EXPECT_EQ(n, 2) << "disabling the component keeps its routines";
    o.SetActive(false);
    EXPECT_FALSE(h.IsRoutineRunning(handle));
    o.SetActive(true);
    t.Frames(2);
    // Reactivating the object does not bring the ended routine back, so the count stays.
    EXPECT_EQ(n, 2);
    auto again = h.StartRoutine(CountEvery(n, 0.0f, false));
    o.Destroy();
    t.Frames(1);
    EXPECT_FALSE(t.world.routines().IsRunning(again));
    EXPECT_EQ(t.world.routines().RunningCount(), 0u);
}

TEST(RoutineTest, WaitingOnAFinishedRoutineStillYieldsAFrame) {
    TestWorld t;
    auto& h = t.world.CreateObject("h").AddComponent<Host>();
    auto done = h.StartRoutine(Finished());
    EXPECT_FALSE(h.IsRoutineRunning(done));
    int loops = 0;
    h.StartRoutine(WaitOnFinished(loops, done));
    t.Frames(5);
    EXPECT_EQ(loops, 5);
}

TEST(RoutineTest, AwaitingAChildRoutineWaitsForItsEnd) {
    TestWorld t;
    auto& h = t.world.CreateObject("h").AddComponent<Host>();
    int stage = 0;
    bool after = false;
    h.StartRoutine(Parent(stage, after));
    // The child waits 0.5 s: at 0.4 s the parent is still held, at 0.6 s it has gone on.
    t.RunFor(0.4f);
    EXPECT_FALSE(after);
    t.RunFor(0.2f);
    EXPECT_TRUE(after);
}

TEST(RoutineTest, ConditionWaitAndStopAll) {
    TestWorld t;
    auto& h = t.world.CreateObject("h").AddComponent<Host>();
    bool flag = false, passed = false;
    // The references are parameters, not captures: a coroutine keeps its parameters, while
    // captures live in the temporary lambda, which is gone after this statement.
    h.StartRoutine([](bool& f, bool& p) -> Routine {
        co_await WaitUntil{[&f] { return f; }};
        p = true;
    }(flag, passed));
    t.Frames(3);
    EXPECT_FALSE(passed);
    flag = true;
    t.Frames(1);
    EXPECT_TRUE(passed);
    int n = 0;
    h.StartRoutine(CountEvery(n, 0.0f, false));
    // The routine has already run to its first wait, so stopping it here leaves the count at 0.
    h.StopAllRoutines();
    t.Frames(2);
    EXPECT_EQ(n, 0);
}

TEST(RoutineTest, AnExceptionEndsOnlyThatRoutineAndIsLogged) {
    TestWorld t;
    LogCapture log;
    auto& h = t.world.CreateObject("h").AddComponent<Host>();
    int n = 0;
    // Started before the counter, so the exception must not stop routines resumed after it.
    h.StartRoutine(Throws());
    h.StartRoutine(CountEvery(n, 0.0f, false));
    t.Frames(3);
    EXPECT_TRUE(log.Contains("boom"));
    EXPECT_EQ(n, 3);
}

TEST(RoutineTest, ARoutineMayDeactivateItsOwnObject) {
    TestWorld t;
    auto& o = t.world.CreateObject("h");
    auto& h = o.AddComponent<Host>();
    bool resumedAfter = false;
    h.StartRoutine([](GameObject& self, bool& after) -> Routine {
        co_await NextFrame{};
        // The routine ends its own object while it is running; it may reach its next wait but must
        // not be resumed from it.
        self.SetActive(false);
        co_await NextFrame{};
        after = true;
    }(o, resumedAfter));
    t.Frames(3);
    EXPECT_FALSE(resumedAfter);
    EXPECT_EQ(t.world.routines().RunningCount(), 0u);
}
