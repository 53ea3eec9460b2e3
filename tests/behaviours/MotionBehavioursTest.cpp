/*
 * Runs the behaviours that move, follow, turn, limit or scale objects and compares the resulting
 * transform, body or component state with numbers worked out by hand. A test builds objects in its
 * own TestWorld, sets the component's public fields, advances time with Frames or RunFor, and then
 * reads the result. Tests with a table of cases build a fresh world per case, so nothing carries
 * over. Where a behaviour captures a start value, a frame has to run before the test moves things.
 * The default frame lasts 1/60 s; several tests set another length so that a second is a round
 * number of frames.
 */
#include "behaviours/CustomGravity3D.h"
#include "behaviours/MotionMath.h"
#include "behaviours/FollowObject.h"
#include "behaviours/FollowObjectAdvanced.h"
#include "behaviours/KeepZRotation.h"
#include "behaviours/LimitVelocity.h"
#include "behaviours/LookAtObject2D.h"
#include "behaviours/MoveInDirection.h"
#include "behaviours/MoveToTarget.h"
#include "behaviours/MoveWithObject.h"
#include "behaviours/MovingPlatform.h"
#include "behaviours/OrbitAroundObject.h"
#include "behaviours/RotateAround.h"
#include "behaviours/RotateAroundInSteps.h"
#include "behaviours/SetMoveInDirectionSpeed.h"
#include "behaviours/SizePingPong.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/Rigidbody3D.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace bulwark {
namespace {

using engine::GameObject;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;
using test::TestWorld;

// Checks the axes one by one, so a failure names the component that is off. A tolerance of 0 asks
// for exact equality, which MoveToTargetTest uses for the arrival.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// World angle in degrees, so a parent's turn is included. The same direction can come out as 180
// or -180, which callers near that angle must allow for.
float ZAngle(const GameObject& o) { return engine::EulerZXYFromQuat(o.transform().rotation()).z; }

// The reduction is taken off per second: 5 - 2 * 2 = 1 after 2 s and 5 - 2 * 2.5 = 0 after 2.5 s.
// At 4 s the plain formula would give -3, but the boost is held at 0. A negative boost is left as
// it is, and a reduction of 0 keeps the full 5.
TEST(MoveInDirectionTest, PositiveBoostDecaysToZeroAndNegativeBoostStays) {
    struct Case {
        float boost, reduction, seconds, expectedBoost;
    };
    const Case cases[] = {
        {5, 2, 2.0f, 1}, {5, 2, 2.5f, 0}, {5, 2, 4.0f, 0}, {-3, 2, 2.5f, -3}, {5, 0, 1.0f, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("boost " + std::to_string(c.boost) + " after " + std::to_string(c.seconds) + " s");
        TestWorld t;
        t.frameTime = 0.05f;
        auto& mover = t.world.CreateObject("Mover").AddComponent<MoveInDirection>();
        mover.AddTemporarySpeedBoost(c.boost);
        // Set after the boost was added: the row with reduction 0 and the rows with 2 can both
        // pass only if the field is read while the frames run.
        mover.speedBoostReduction = c.reduction;
        t.RunFor(c.seconds);
        EXPECT_NEAR(mover.temporarySpeedBoost, c.expectedBoost, 1e-4f);
        // Exact, unlike the check above, whose tolerance would let -0.00005 through. For a
        // negative boost the floor is its own value, so it may not sink further either.
        EXPECT_GE(mover.temporarySpeedBoost, c.boost > 0 ? 0.0f : c.boost) << "never below 0";
    }
}

// The distance is direction times speed times time: 2 * 1.5 * 1 = 3 units. The object is turned 90
// degrees about z, so its own x axis points along world y, and the same settings give (3, 0, 0) in
// world axes but (0, 3, 0) in its own.
TEST(MoveInDirectionTest, MovesByDirectionTimesSpeedInWorldOrOwnAxes) {
    for (const bool world : {true, false}) {
        SCOPED_TRACE(world ? "world axes" : "own axes");
        TestWorld t;
        t.frameTime = 0.05f;
        GameObject& o = t.world.CreateObject("Mover");
        o.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 0, 1)));
        auto& mover = o.AddComponent<MoveInDirection>();
        mover.direction = {2, 0, 0};  // not normalized: twice the speed
        mover.speed = 1.5f;
        mover.useWorldCoordinates = world;
        t.RunFor(1.0f);
        ExpectNear(o.transform().position(), world ? Vec3(3, 0, 0) : Vec3(0, 3, 0));
    }
}

// The setter is left at its defaults, so the expected 14 and the Player tag are its default
// values. The inactive mover matters because a lookup that covers just active objects would miss
// it, and the Untagged one must keep its 0.
TEST(SetMoveInDirectionSpeedTest, ReachesTaggedMoversOnInactiveObjectsAndOnlyTaggedOnes) {
    TestWorld t;
    // The returned references stay in use while more objects are created, so the test relies on
    // components keeping their address.
    auto make = [&](const char* tag, bool active) -> MoveInDirection& {
        GameObject& o = t.world.CreateObject(tag);
        o.SetTag(tag);
        auto& m = o.AddComponent<MoveInDirection>();
        o.SetActive(active);
        return m;
    };
    MoveInDirection& active = make("Player", true);
    MoveInDirection& inactive = make("Player", false);
    MoveInDirection& other = make("Untagged", true);
    t.world.CreateObject("Setter").AddComponent<SetMoveInDirectionSpeed>();
    t.Frames(1);
    EXPECT_EQ(active.speed, 14);
    EXPECT_EQ(inactive.speed, 14);
    EXPECT_EQ(other.speed, 0);
}

// The swing starts at y = -1 and the default distance is 30, which puts the upper end at 29. 100
// frames of 1/60 s make 1.67 s, so both turning points are passed. The tolerance of 0.05 covers a
// turning point that falls between two frames.
TEST(MovingPlatformTest, SwingsBetweenItsStartAndDistanceAbove) {
    TestWorld t;
    GameObject& o = t.world.CreateObject("Platform");
    o.transform().SetPosition({2, -1, 0});
    // With the random offset off, the platform starts at the same phase on each run.
    o.AddComponent<MovingPlatform>().randomizeStartOffset = false;
    // Both start far outside the swing, so the first frame replaces them.
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 100; ++i) {  // more than one swing of 1.57 s
        t.Frames(1);
        const Vec3 p = o.transform().position();
        EXPECT_EQ(p.x, 2);
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    EXPECT_NEAR(low, -1, 0.05f);
    EXPECT_NEAR(high, 29, 0.05f);
}

// The second call comes about 0.17 s after the first and must do two things: add its 5 to what is
// left, and set the decay clock back to 0. The later checks bracket the decay time, which has to
// end between 1.35 s and 1.45 s after the second call.
TEST(MovingPlatformTest, TemporaryOffsetJumpsAndGlidesBackAndASecondCallRestartsTheDecay) {
    TestWorld t;
    GameObject& o = t.world.CreateObject("Platform");
    auto& platform = o.AddComponent<MovingPlatform>();
    platform.randomizeStartOffset = false;
    platform.speed = 0;  // a still swing point (d = 15), so only the offset moves it
    t.Frames(1);
    // Half of the default distance of 30 above the start at y = 0. With speed 0 this stays the
    // reference height for the rest of the test.
    const float swing = o.transform().position().y;
    ASSERT_NEAR(swing, 15, 1e-4f);

    platform.AddTemporaryOffset(0, 5, 0);
    t.Frames(1);
    EXPECT_GT(o.transform().position().y - swing, 4.9f) << "jumps up at once";
    t.RunFor(0.15f);
    const float left = platform.temporaryOffset.y;
    EXPECT_GT(left, 0.5f);
    // A straight-line decay over about 1.4 s would still leave roughly 4.4 of the 5 here, so this
    // bound asks for a decay that is quicker at the start.
    EXPECT_LT(left, 4.0f);

    platform.AddTemporaryOffset(0, 5, 0);
    EXPECT_FLOAT_EQ(platform.temporaryOffset.y, left + 5) << "adds to what is left";
    // Read without a frame in between: the call itself restarts the clock, not the next update.
    EXPECT_EQ(platform.tempOffsetT, 0);
    t.RunFor(1.35f);  // 1.52 s after the first call: the first decay alone would be over
    EXPECT_LT(platform.tempOffsetT, 1);
    EXPECT_GT(platform.temporaryOffset.y, 0);
    t.RunFor(0.1f);  // 1.45 s after the second call
    // Exactly 0, not merely small, so the platform ends on its swing point without a leftover
    // shift.
    EXPECT_EQ(platform.temporaryOffset.y, 0);
    EXPECT_FLOAT_EQ(o.transform().position().y, swing);
}

// One row of the follow test. The follower starts at the origin and expected is where it stands
// after a single frame.
struct FollowCase {
    const char* name;
    Vec3 player;
    // Runs after the common settings, so a row can override them and names just the fields it is
    // about.
    std::function<void(FollowObjectAdvanced&)> setup;
    Vec3 expected;
};

// A margin has to be exceeded, not reached: with a right margin of 3, a player at x = 3 leaves the
// follower at 0. At 3.5 it goes the whole way to 3.5 and not just the 0.5 beyond the margin.
// Margins count per side, so the right one does not hold back a move to the left. A blocked
// direction stops its own axis alone: (1, 2, 0) with up blocked gives (1, 0, 0).
TEST(FollowObjectAdvancedTest, FollowsBeyondTheMarginsOnlyInAllowedDirections) {
    const FollowCase cases[] = {
        {"right", {3, 0, 0}, [](FollowObjectAdvanced& f) { f.canMoveLeft = false; }, {3, 0, 0}},
        {"left blocked", {-3, 0, 0}, [](FollowObjectAdvanced& f) { f.canMoveLeft = false; }, {0, 0, 0}},
        {"left", {-3, 0, 0}, [](FollowObjectAdvanced&) {}, {-3, 0, 0}},
        {"up blocked", {1, 2, 0}, [](FollowObjectAdvanced& f) { f.canMoveUp = false; }, {1, 0, 0}},
        {"down blocked", {0, -2, 0}, [](FollowObjectAdvanced& f) { f.canMoveDown = false; }, {0, 0, 0}},
        {"back blocked", {0, 0, -2}, [](FollowObjectAdvanced& f) { f.canMoveBack = false; }, {0, 0, 0}},
        {"forward", {0, 0, 2}, [](FollowObjectAdvanced& f) { f.canMoveBack = false; }, {0, 0, 2}},
        {"on the margin", {3, 0, 0}, [](FollowObjectAdvanced& f) { f.marginDistanceXRight = 3; }, {0, 0, 0}},
        {"past the margin", {3.5f, 0, 0}, [](FollowObjectAdvanced& f) { f.marginDistanceXRight = 3; }, {3.5f, 0, 0}},
        {"other side's margin", {-3, 0, 0}, [](FollowObjectAdvanced& f) { f.marginDistanceXRight = 3; }, {-3, 0, 0}},
        {"not following", {3, 3, 3}, [](FollowObjectAdvanced& f) { f.isFollowing = false; }, {0, 0, 0}},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld t;
        GameObject& player = t.world.CreateObject("Player");
        GameObject& o = t.world.CreateObject("Follower");
        auto& follow = o.AddComponent<FollowObjectAdvanced>();
        follow.player = &player;
        // The default offsets are 4 on each axis, as the next test shows, and would otherwise
        // shift the expected positions.
        follow.xOffset = follow.yOffset = follow.zOffset = 0;
        follow.followSpeed = 60;  // the whole way in one frame
        c.setup(follow);
        player.transform().SetPosition(c.player);
        t.Frames(1);
        ExpectNear(o.transform().position(), c.expected);
    }
}

// The target point is the player plus the default offsets, (2, 0, 0) + (4, 4, 4) = (6, 4, 4). A
// speed of 30 over 1/60 s covers 0.5 of the way from the origin, which gives (3, 2, 2).
TEST(FollowObjectAdvancedTest, CoversFollowSpeedTimesFrameTimeOfTheWayTowardTheOffsetPoint) {
    TestWorld t;
    GameObject& player = t.world.CreateObject("Player");
    player.transform().SetPosition({2, 0, 0});
    GameObject& o = t.world.CreateObject("Follower");
    auto& follow = o.AddComponent<FollowObjectAdvanced>();
    follow.player = &player;
    follow.followSpeed = 30;  // half the way per frame at 60 frames per second
    t.Frames(1);
    ExpectNear(follow.myCurrentTargetPosition, {6, 4, 4});
    ExpectNear(o.transform().position(), {3, 2, 2});
}

// The search runs as a routine in the world, so RunningCount shows how many are going at once,
// while searchingForPlayer tells the component that one is under way.
TEST(FollowObjectAdvancedTest, LooksForThePlayerTagEveryTenthOfASecondOneSearchAtATime) {
    TestWorld t;
    GameObject& player = t.world.CreateObject("Hero");
    player.SetTag("Player");
    GameObject& o = t.world.CreateObject("Follower");
    auto& follow = o.AddComponent<FollowObjectAdvanced>();
    t.Frames(5);  // 0.083 s: the first look comes only after the first wait
    EXPECT_FALSE(follow.player);
    EXPECT_TRUE(follow.searchingForPlayer);
    // Five frames have passed without a player. More than one routine here would mean that updates
    // start a search while another is still waiting.
    EXPECT_EQ(t.world.routines().RunningCount(), 1u);
    // Eight frames in total make 0.133 s, past the first wait of 0.1 s.
    t.Frames(3);
    EXPECT_EQ(follow.player.Get(), &player);
    EXPECT_FALSE(follow.searchingForPlayer);
    EXPECT_EQ(t.world.routines().RunningCount(), 0u);

    // Gone again: a new search, still one at a time, finds the next player within a look.
    player.SetTag("Untagged");
    // The old player has lost its tag by now; otherwise the new search would pick it up again.
    follow.player = nullptr;
    // Half a second covers several looks that find nothing. The count must stay at 1 through them,
    // neither piling up nor ending after a miss.
    for (int i = 0; i < 30; ++i) {
        t.Frames(1);
        EXPECT_EQ(t.world.routines().RunningCount(), 1u);
    }
    GameObject& next = t.world.CreateObject("Next");
    next.SetTag("Player");
    // 0.133 s is longer than one wait of 0.1 s, so a look falls into it wherever the current wait
    // stands.
    t.Frames(8);
    EXPECT_EQ(follow.player.Get(), &next);
}

// Deactivation ends the routine in the middle of its wait. If searchingForPlayer stayed set after
// that, no new search would start and the player would never be found. The ten frames at the end,
// 0.167 s, leave room for the new first wait.
TEST(FollowObjectAdvancedTest, ASearchEndedByDeactivationStartsAgainWhenTheObjectIsBack) {
    TestWorld t;
    GameObject& o = t.world.CreateObject("Follower");
    auto& follow = o.AddComponent<FollowObjectAdvanced>();
    t.Frames(2);
    ASSERT_TRUE(follow.searchingForPlayer);
    o.SetActive(false);
    t.Frames(2);
    o.SetActive(true);
    t.world.CreateObject("Hero").SetTag("Player");
    t.Frames(10);
    EXPECT_TRUE(follow.player);
    EXPECT_EQ(t.world.routines().RunningCount(), 0u);
}

// The axes are judged separately: from (6, 4.2) x is 2 off and moves to 4, while y is 0.2 off,
// within its margin, and stays at 4.2. A distance equal to the margin still counts as inside. At
// speed 30 half the way is covered in a frame, so x goes from 8 to 6, and z keeps its own value.
TEST(FollowObjectTest, StaysStillInsideBothMarginsAndStepsTowardTheFollowPointOtherwise) {
    struct Case {
        const char* name;
        Vec3 start;
        float followSpeed;
        Vec3 expected;
    };
    // Follow point (4, 4) for a player at the origin; margins 1 and 0.25.
    const Case cases[] = {
        {"inside both", {4.5f, 4.2f, 0}, 60, {4.5f, 4.2f, 0}},
        {"on the margins", {5, 4.25f, 0}, 60, {5, 4.25f, 0}},
        {"beyond x", {6, 4.2f, 0}, 60, {4, 4.2f, 0}},
        {"beyond y", {4.5f, 3, 0}, 60, {4.5f, 4, 0}},
        {"half the way", {8, 4, 1}, 30, {6, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld t;
        // Found by its tag within the first frame, without the wait that FollowObjectAdvanced has.
        t.world.CreateObject("Hero").SetTag("Player");
        GameObject& o = t.world.CreateObject("Follower");
        o.transform().SetPosition(c.start);
        auto& follow = o.AddComponent<FollowObject>();
        follow.followSpeed = c.followSpeed;
        // The x margin stays at its default of 1, so the two axes have different limits and a
        // mix-up would show.
        follow.marginDistanceY = 0.25f;
        t.Frames(1);
        ExpectNear(o.transform().position(), c.expected);
    }
}

// The object starts 2 units to the right of the centre. A quarter turn at 90 degrees per second
// brings it 2 units above, to (1, 2), while its z of 5 and its own angle of 20 degrees stay.
TEST(OrbitAroundObjectTest, CirclesTheCentreWithoutSpinning) {
    TestWorld t;
    t.frameTime = 0.05f;
    GameObject& centre = t.world.CreateObject("Centre");
    centre.transform().SetPosition({1, 0, 0});
    GameObject& o = t.world.CreateObject("Moon");
    o.transform().SetPosition({3, 0, 5});
    o.transform().SetRotation(motion::TurnAboutZ(20));
    auto& orbit = o.AddComponent<OrbitAroundObject>();
    orbit.objectToOrbit = &centre;
    orbit.speed = 90;
    t.RunFor(1.0f);
    ExpectNear(o.transform().position(), {1, 2, 5});
    EXPECT_NEAR(ZAngle(o), 20, 1e-3f);
}

// Two units per second give x = 2 after the first second. The second one would lead to 4, past the
// goal at 3, so the last step has to be cut short to land on it.
TEST(MoveToTargetTest, StepsAtItsSpeedAndStopsOnTheTarget) {
    TestWorld t;
    t.frameTime = 0.05f;
    GameObject& goal = t.world.CreateObject("Goal");
    goal.transform().SetPosition({3, 0, 0});
    GameObject& o = t.world.CreateObject("Mover");
    auto& move = o.AddComponent<MoveToTarget>();
    move.target = &goal;
    move.speed = 2;
    t.RunFor(1.0f);
    ExpectNear(o.transform().position(), {2, 0, 0});
    t.RunFor(1.0f);
    ExpectNear(o.transform().position(), {3, 0, 0}, 0);
}

// The offset (1, 2, 3) is taken in the first frame, with the target still at the origin, so that
// frame must run before the target moves. Afterwards x becomes 5 + 1 = 6, y stays at 2 because
// vertical movement is off, and z stays at 3 although the target's z is now 5.
TEST(MoveWithObjectTest, KeepsItsStartOffsetOnTheAxesItFollows) {
    TestWorld t;
    GameObject& target = t.world.CreateObject("Target");
    GameObject& o = t.world.CreateObject("Rider");
    o.transform().SetPosition({1, 2, 3});
    auto& ride = o.AddComponent<MoveWithObject>();
    ride.targetTransform = &target;
    ride.canMoveVertically = false;
    t.Frames(1);
    target.transform().SetPosition({5, 5, 5});
    t.Frames(1);
    ExpectNear(o.transform().position(), {6, 2, 3});
}

// The order shows where the axes end up. With an angle of 1 the direction vector is itself the
// turn in degrees, and the test runs just long enough for one step.
TEST(EulerTurnTest, TurnsAboutZThenXThenY) {
    struct Case {
        Vec3 euler;
        Vec3 right;  // where the object's x axis ends up
        Vec3 up;
    };
    const Case cases[] = {
        {{90, 0, 90}, {0, 0, 1}, {-1, 0, 0}},  // z first takes x to y, then x takes y to z
        {{0, 90, 90}, {0, 1, 0}, {0, 0, 1}},   // z first takes x to y, where the turn about y leaves it
        {{0, 0, 90}, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.euler.x) + "," + std::to_string(c.euler.y) + "," + std::to_string(c.euler.z));
        TestWorld t;
        GameObject& o = t.world.CreateObject("Turner");
        auto& turn = o.AddComponent<RotateAroundInSteps>();
        turn.direction = c.euler;
        turn.angle = 1;
        turn.ignoreParentRotation = true;  // world axes
        // 0.0625 is exact in binary, so four frames add up to exactly 0.25 s and the step falls on
        // the fourth.
        t.frameTime = 0.25f / 4;
        t.Frames(4);
        ExpectNear(o.transform().right(), c.right);
        ExpectNear(o.transform().up(), c.up);
    }
}

// The default step is 30 degrees and the object starts at its parent's 45. Following the parent,
// it ends at 90 + 30 + 30 = 150. Ignoring it, the object goes from 45 to 75 and then to 105, and
// the parent's turn in between adds nothing.
TEST(RotateAroundInStepsTest, StepsEveryFourthFrameAndIgnoresTheParentWhenAsked) {
    struct Case {
        bool ignoreParentRotation;
        float zAfterEightFrames;  // world z angle
    };
    // Parent at 45 degrees, turned to 90 after the first step.
    const Case cases[] = {{false, 150}, {true, 105}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ignoreParentRotation ? "ignoring the parent" : "with the parent");
        TestWorld t;
        t.frameTime = 0.0625f;
        GameObject& parent = t.world.CreateObject("Parent");
        parent.transform().SetRotation(motion::TurnAboutZ(45));
        GameObject& o = t.world.CreateObject("Turner", &parent);
        auto& turn = o.AddComponent<RotateAroundInSteps>();
        turn.direction = {0, 0, 1};
        turn.ignoreParentRotation = c.ignoreParentRotation;
        std::vector<int> stepFrames;
        // The local rotation is watched because the parent's turn changes the world rotation
        // without a step.
        Quat last = o.transform().localRotation();
        for (int frame = 1; frame <= 12; ++frame) {
            if (frame == 5) parent.transform().SetRotation(motion::TurnAboutZ(90));
            t.Frames(1);
            const Quat now = o.transform().localRotation();
            // An exact comparison: between steps the local rotation must not be rewritten, not
            // even with a rounding difference.
            if (now != last) stepFrames.push_back(frame);
            last = now;
            if (frame == 8) {
                EXPECT_NEAR(ZAngle(o), c.zAfterEightFrames, 1e-3f);
            }
        }
        EXPECT_EQ(stepFrames, (std::vector<int>{4, 8, 12}));
    }
}

// The speed is scaled by time, not by frames: a 0.05 s frame turns 0.5 * 3 = 1.5 degrees, and 20
// of them make 30. Half a degree per frame would give 10.
TEST(RotateAroundTest, TurnsSpeedDegreesPerSixtiethOfASecond) {
    TestWorld t;
    t.frameTime = 0.05f;
    GameObject& o = t.world.CreateObject("Spinner");
    auto& spin = o.AddComponent<RotateAround>();
    spin.direction = {0, 0, 1};
    spin.speed = 0.5f;  // 30 degrees per second
    t.RunFor(1.0f);
    EXPECT_NEAR(ZAngle(o), 30, 1e-3f);
}

// Targets are given relative to the looker, which stands at (1, 1) so that a mistaken angle from
// the world origin would show. The last row points to -45 degrees, plus 10 makes -35, and its z of
// 7 has no influence.
TEST(LookAtObject2DTest, PointsItsXAxisAtTheTargetPlusTheOffset) {
    struct Case {
        Vec3 target;
        float offset, expected;
    };
    const Case cases[] = {{{3, 3, 0}, 0, 45}, {{-2, 0, 0}, 0, 180}, {{1, -1, 7}, 10, -35}};
    for (const Case& c : cases) {
        TestWorld t;
        GameObject& target = t.world.CreateObject("Target");
        target.transform().SetPosition(c.target + Vec3(1, 1, 0));
        GameObject& o = t.world.CreateObject("Looker");
        o.transform().SetPosition({1, 1, 0});
        auto& look = o.AddComponent<LookAtObject2D>();
        look.lookAtObject = &target;
        look.angleOffset = c.offset;
        t.Frames(1);
        const float z = ZAngle(o);
        // Taking the remainder by 360 makes 180 equal to -180 and -35 equal to 325.
        EXPECT_NEAR(std::remainder(z - c.expected, 360.0f), 0, 1e-3f) << z;
    }
}

// The angle of 30 is captured in the first frame, so the new rotation has to come after it. Of
// (20, -15, 80) just the z part is put back, to 30.
TEST(KeepZRotationTest, HoldsTheStartZAngleWhileXAndYStillTurn) {
    TestWorld t;
    GameObject& o = t.world.CreateObject("Keeper");
    o.transform().SetRotation(engine::QuatFromEulerZXY({0, 0, 30}));
    o.AddComponent<KeepZRotation>();
    t.Frames(1);
    o.transform().SetRotation(engine::QuatFromEulerZXY({20, -15, 80}));
    t.Frames(1);
    ExpectNear(engine::EulerZXYFromQuat(o.transform().rotation()), {20, -15, 30}, 1e-2f);
}

// (6, 8) has length 10, so it is scaled by 5 / 10 to (3, 4). The row that starts at (3, 4) is
// exactly at the limit and stays unchanged.
TEST(LimitVelocityTest, CapsFastBodiesKeepingTheirDirectionAndLeavesSlowOnesAlone) {
    struct Case {
        Vec2 velocity;
        float limit;
        Vec2 expected;
    };
    const Case cases[] = {{{3, 4}, 5, {3, 4}}, {{1, -1}, 5, {1, -1}}, {{6, 8}, 5, {3, 4}}, {{0, -10}, 2, {0, -2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.velocity.x) + "," + std::to_string(c.velocity.y));
        TestWorld t;
        GameObject& o = t.world.CreateObject("Body");
        auto& body = o.AddComponent<engine::Rigidbody2D>();
        // Otherwise the physics step would add speed of its own and blur the expected values.
        body.gravityScale = 0;
        o.AddComponent<LimitVelocity>().maxVelocityMagnitude = c.limit;
        body.SetVelocity(c.velocity);
        t.Frames(1);
        EXPECT_NEAR(body.velocity().x, c.expected.x, 1e-4f);
        EXPECT_NEAR(body.velocity().y, c.expected.y, 1e-4f);
    }
}

// The fall speed after one second is gravity times scale: -9.81 for the light body and -9.81 * 2 =
// -19.62 for the heavy one, whose mass of 5 does not enter.
TEST(CustomGravity3DTest, SharedGravityTimesScaleWhateverTheMassInPlaceOfTheBuiltInOne) {
    // The gravity value is static and outlives the world, so it is put back on leaving the test,
    // or later tests would run with 0.
    struct GravityReset {
        ~GravityReset() { CustomGravity3D::globalGravity = -9.81f; }
    } reset;
    TestWorld t;
    t.frameTime = 0.02f;
    auto body = [&](float mass, float scale) -> engine::Rigidbody3D& {
        GameObject& o = t.world.CreateObject("Body");
        auto& b = o.AddComponent<engine::Rigidbody3D>();
        b.mass = mass;
        o.AddComponent<CustomGravity3D>().gravityScale = scale;
        return b;
    };
    engine::Rigidbody3D& light = body(1, 1);
    engine::Rigidbody3D& heavy = body(5, 2);
    t.Frames(50);  // one second of physics steps
    EXPECT_FALSE(light.useGravity);
    EXPECT_NEAR(light.velocity().y, -9.81f, 1e-3f);
    EXPECT_NEAR(heavy.velocity().y, -19.62f, 1e-3f);
    // Speeds must hold through another second. This shows that the shared value is read while
    // running and that the built-in gravity adds nothing.
    CustomGravity3D::globalGravity = 0;
    t.Frames(50);
    EXPECT_NEAR(light.velocity().y, -9.81f, 1e-3f);
    EXPECT_NEAR(heavy.velocity().y, -19.62f, 1e-3f);
    EXPECT_EQ(light.velocity().x, 0);
}

TEST(SizePingPongTest, RunsBetweenTheStartScaleAndTheAbsoluteLargerScale) {
    struct Case {
        float startScale;
        float atTwoSeconds;  // the far end
    };
    const Case cases[] = {{2, 1.2f}, {1, 1.2f}, {0.5f, 1.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startScale);
        TestWorld t;
        t.frameTime = 0.05f;
        GameObject& o = t.world.CreateObject("Pulse");
        o.transform().SetLocalScale({c.startScale, 3, 7});  // only x counts, uniformly
        o.AddComponent<SizePingPong>();
        float low = 1e9f, high = -1e9f;
        for (int i = 0; i < 80; ++i) {  // one 4 s cycle
            t.Frames(1);
            const Vec3 s = o.transform().localScale();
            EXPECT_EQ(s.x, s.y);
            EXPECT_EQ(s.x, s.z);
            low = std::min(low, s.x);
            high = std::max(high, s.x);
            // The index starts at 0, so this is after 40 frames of 0.05 s, which is 2 s or half a
            // cycle.
            if (i == 39) {
                EXPECT_NEAR(s.x, c.atTwoSeconds, 1e-4f);
            }
        }
        EXPECT_NEAR(low, std::min(c.startScale, 1.2f), 1e-4f);
        EXPECT_NEAR(high, std::max(c.startScale, 1.2f), 1e-4f);
        EXPECT_NEAR(o.transform().localScale().x, c.startScale, 1e-4f) << "back after 4 s";
    }
}

} // namespace
} // namespace bulwark
