/*
 * Runs a TimeManager frame by frame and watches the world's time scale, which starts at 0 and
 * ramps to 1 after a touch or a call to GoToNormalScale. Scene builds the world and supplies the
 * touch and the frame counting. The scale is compared exactly with 1, because a ramp has to land
 * there and not merely come close.
 */
#include "engine/Input.h"
#include "game/TimeManager.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

using namespace bulwark;
using bulwark::test::TestWorld;

namespace {

struct Scene {
    TestWorld t;
    TimeManager* tm = nullptr;
    explicit Scene(float speed = 1, bool onInput = true) {
        engine::World::BuildScope scope(t.world);
        tm = &t.world.CreateObject("Time").AddComponent<TimeManager>();
        tm->scaleChangeSpeed = speed;
        tm->normalTimeScaleOnInput = onInput;
    }
    float scale() const { return t.world.time().timeScale(); }
    // One frame with the pointer held.
    void Touch() {
        t.world.input().BeginFrame();
        t.world.input().PressPointer();
        t.world.Frame(t.frameTime);
        t.world.input().ReleasePointer();
    }
    // Frames until the scale is exactly 1 (at most 5 s).
    int FramesUntilNormal() {
        int n = 0;
        // The 300 frame cap ends the loop if the scale never arrives; the count returned then
        // exceeds the upper limits the tests check.
        while (scale() != 1.0f && n < 300) {
            t.Frames(1);
            ++n;
        }
        return n;
    }
};

} // namespace

TEST(TimeManagerTest, StartsFrozenAndRampsToExactlyNormalAfterTheFirstTouch) {
    struct Case {
        float speed;
        int minFrames, maxFrames;  // after the touching frame, at 60 frames per second
    };
    // Speed 1 needs 60 steps of 1/60. The touching frame takes two, leaving about 58; at speed 2
    // it is 30 steps, leaving about 28. The ranges allow for float rounding.
    const Case cases[] = {{1, 57, 60}, {2, 27, 30}};
    for (const auto& c : cases) {
        Scene s(c.speed);
        EXPECT_EQ(s.scale(), 0.0f);
        s.t.RunFor(1);
        EXPECT_EQ(s.scale(), 0.0f) << "no input, no ramp";
        s.Touch();
        // Scaled time stands still at scale 0, so the ramp has to advance by unscaled frame time
        // or it would never start.
        EXPECT_NEAR(s.scale(), 2 * c.speed / 60, 1e-4) << "two steps in the touching frame";
        const int frames = s.FramesUntilNormal();
        EXPECT_GE(frames, c.minFrames);
        EXPECT_LE(frames, c.maxFrames);
        s.t.Frames(10);
        EXPECT_EQ(s.scale(), 1.0f);
    }
}

TEST(TimeManagerTest, InputStartsOneRampOnlyAndOnlyWhenAskedTo) {
    Scene off(1, false);
    off.Touch();
    off.t.RunFor(2);
    EXPECT_EQ(off.scale(), 0.0f);
    off.tm->GoToNormalScale();
    EXPECT_LE(off.FramesUntilNormal(), 61);

    Scene s;
    s.Touch();
    s.FramesUntilNormal();
    s.tm->PauseGame();
    s.Touch();
    // One second is long enough for a whole ramp at speed 1, so a restarted ramp would show.
    s.t.RunFor(1);
    EXPECT_EQ(s.scale(), 0.0f) << "later input does not end a pause";
    s.tm->GoToNormalScale();
    s.FramesUntilNormal();
    EXPECT_EQ(s.scale(), 1.0f);
}

TEST(TimeManagerTest, ARampLowersATooHighScaleAtOnceAndRejectsAStalledSpeed) {
    Scene s;
    // No frame runs between the call and the check, so the drop from 3 to 1 happens inside
    // GoToNormalScale.
    s.t.world.time().SetTimeScale(3);
    s.tm->GoToNormalScale();
    EXPECT_EQ(s.scale(), 1.0f);

    Scene stalled(0);
    stalled.tm->GoToNormalScale();
    EXPECT_EQ(stalled.scale(), 1.0f) << "a ramp that could never end goes to normal at once";
}
