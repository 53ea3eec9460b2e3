/*
 * Checks a panel's slide between its resting place and the spots beside it by reading the anchored
 * position after a counted number of frames. Tests with a rectangle build a Panel, set or start a
 * movement, step the world and compare with the offset that the eased progress gives. MoveIn and
 * MoveOut set the two ends and put the progress back to 0, and the frames that follow draw the
 * panel. At the default speed a frame adds 0.025, so a whole slide takes 40 frames.
 */
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "scenes/MenuPanelFlyIn.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bulwark;
using namespace bulwark::engine;
using bulwark::test::TestWorld;
using Position = MenuPanelFlyIn::Position;

namespace {

constexpr Vec2 kSize{400, 600};

// A 400 x 600 panel on a canvas, resting at anchored position (0, 0).
struct Panel {
    // The world owns the canvas, the panel and the component. The two pointers below are borrowed
    // from it and must not be used after it is gone.
    TestWorld t;
    RectTransform* rect = nullptr;
    MenuPanelFlyIn* fly = nullptr;

    explicit Panel(float positionT = 0) {
        World::BuildScope scope(t.world);
        auto& canvas = t.world.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        rect = &RectTransform::Create(t.world, "Panel", &canvas);
        rect->SetSizeDelta(kSize);
        fly = &rect->gameObject().AddComponent<MenuPanelFlyIn>();
        // No frame has run when the constructor returns, so a test can still change the
        // component's fields before the first step.
        fly->positionT = positionT;
    }
    Vec2 pos() const { return rect->anchoredPosition(); }
    // positionT after n frames of a movement started just before them.
    float TAfter(int frames, float scale = 1) const { return frames * t.frameTime * scale * fly->speed; }
};

void ExpectAt(Vec2 got, Vec2 want, const char* what) {
    // The margin of 0.01 takes up the rounding that gathers when progress is added frame by frame.
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
}

TEST(MenuPanelFlyInTest, EaseIsSmoothstepOfTheClampedProgress) {
    // The curve is t * t * (3 - 2t) with t held to 0..1: 0.25 gives 0.0625 * 2.5 = 0.15625, and
    // 0.75 gives 0.5625 * 1.5 = 0.84375.
    struct Case { float t, e; } cases[] = {{-1, 0}, {0, 0}, {0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f}, {1, 1}, {1.2f, 1}};
    for (auto c : cases) EXPECT_NEAR(MenuPanelFlyIn::Ease(c.t), c.e, 1e-6f) << c.t;
}

TEST(MenuPanelFlyInTest, OffsetsAreOnePanelSizeToEachSideAndUnknownValuesAreCenter) {
    // Values 1 and 2 shift by the height, 3 and 4 by the width, and positive y is up.
    struct Case { int position; Vec2 offset; } cases[] = {
        {0, {0, 0}}, {1, {0, 600}}, {2, {0, -600}}, {3, {-400, 0}}, {4, {400, 0}},
        {5, {0, 0}}, {-1, {0, 0}}, {1000, {0, 0}},
    };
    for (auto c : cases)
        EXPECT_EQ(MenuPanelFlyIn::Offset(static_cast<Position>(c.position), kSize), c.offset) << c.position;
}

TEST(MenuPanelFlyInTest, DefaultsSlideDownByTheHeightAlongTheEasedCurve) {
    Panel p;
    p.t.Frames(1);
    ExpectAt(p.pos(), {0, -600 * MenuPanelFlyIn::Ease(p.TAfter(1))}, "first frame has advanced one step");
    p.t.Frames(19);  // 20 frames: t = 0.5
    ExpectAt(p.pos(), {0, -300}, "half way in time is half way on the eased curve");
    p.t.Frames(21);  // 41 frames: just past 0.667 s
    ExpectAt(p.pos(), {0, -600}, "hidden below after 1/speed seconds");
    // At least 1 rather than exactly 1, because the frame that ends the slide may carry the sum
    // past it.
    EXPECT_GE(p.fly->positionT, 1.0f);
    const float ended = p.fly->positionT;
    p.t.Frames(30);
    EXPECT_EQ(p.fly->positionT, ended) << "positionT stops once it reaches 1";
    ExpectAt(p.pos(), {0, -600}, "stays hidden");
}

TEST(MenuPanelFlyInTest, PositionTAtOneStandsAtTheTargetFromTheFirstFrame) {
    Panel p(1.0f);
    p.fly->targetPosition = Position::Right;
    p.t.Frames(1);
    ExpectAt(p.pos(), {400, 0}, "first frame");
    p.t.Frames(60);
    ExpectAt(p.pos(), {400, 0}, "never moves on its own");
    EXPECT_EQ(p.fly->positionT, 1.0f);
}

TEST(MenuPanelFlyInTest, NewMovementJumpsToItsStartAndTakesTheWholeTime) {
    Panel p(1.0f);
    p.fly->targetPosition = Position::Center;
    p.t.Frames(1);
    // Progress stood at 1, so this also shows that a new movement starts over: 20 frames give 0.5,
    // half of the 600 units.
    p.fly->MoveOut(Position::Up);
    p.t.Frames(20);
    ExpectAt(p.pos(), {0, 300}, "MoveOut half done");
    p.fly->MoveIn(Position::Up);
    ExpectAt(p.pos(), {0, 300}, "the call itself moves nothing");
    p.t.Frames(1);
    ExpectAt(p.pos(), {0, 600 * (1 - MenuPanelFlyIn::Ease(p.TAfter(1)))}, "jumped to the full Up offset");
    // Progress is now 39 * 0.025 = 0.975, where the ease is about 0.998, so roughly 1.1 of the 600
    // units are left.
    p.t.Frames(38);  // 39 frames: just short of 1/speed
    EXPECT_GT(p.pos().y, 0.01f) << "not at the centre before 1/speed seconds";
    p.t.Frames(1);
    ExpectAt(p.pos(), {0, 0}, "in the centre after the whole 1/speed seconds");
}

TEST(MenuPanelFlyInTest, MoveInCenterJumpsToTheCenterAndStays) {
    Panel p(1.0f);  // hidden below
    int calls = 0;
    p.fly->methodsOnMoveIn.Add([&] { ++calls; });
    p.t.Frames(1);
    ExpectAt(p.pos(), {0, -600}, "hidden");
    p.fly->MoveIn(Position::Center);
    // The listener runs inside the call, before any frame.
    EXPECT_EQ(calls, 1);
    p.t.Frames(1);
    ExpectAt(p.pos(), {0, 0}, "jumped");
    p.t.Frames(60);
    ExpectAt(p.pos(), {0, 0}, "stays");
}

TEST(MenuPanelFlyInTest, DoAnimateFalseHoldsThePlaceThatPositionTGives) {
    Panel p;
    p.fly->doAnimate = false;
    p.fly->MoveIn(Position::Left);
    p.t.Frames(90);
    ExpectAt(p.pos(), {-400, 0}, "stays at the full Left offset");
    EXPECT_EQ(p.fly->positionT, 0.0f);
    p.fly->positionT = 0.5f;  // set from outside: drawn at once, still frozen
    p.t.Frames(10);
    ExpectAt(p.pos(), {-200, 0}, "half way, frozen");
}

TEST(MenuPanelFlyInTest, SlideFollowsScaledTime) {
    // A count of -1 marks the case that cannot arrive while time stands still. Scale 2 adds 0.05 a
    // frame, hence 20 frames instead of 40.
    struct Case { float scale; int framesToArrive; } cases[] = {{0, -1}, {1, 40}, {2, 20}};
    for (auto c : cases) {
        Panel p;
        p.t.world.time().SetTimeScale(c.scale);
        p.fly->MoveIn(Position::Down);
        if (c.framesToArrive < 0) {
            p.t.Frames(120);
            ExpectAt(p.pos(), {0, -600}, "frozen at scale 0");
            p.t.world.time().SetTimeScale(1);
            p.t.Frames(40);
            ExpectAt(p.pos(), {0, 0}, "slides once the scale is raised");
            continue;
        }
        // One frame short leaves about 1.1 units at scale 1 and 4.4 at scale 2, both well clear of
        // the 0.01 margin.
        p.t.Frames(c.framesToArrive - 1);
        EXPECT_LT(p.pos().y, -0.01f) << "scale " << c.scale;
        p.t.Frames(1);
        ExpectAt(p.pos(), {0, 0}, "arrived");
    }
}

TEST(MenuPanelFlyInTest, SizeChangeDuringASlideIsFollowedFromTheNextStep) {
    Panel p;
    p.fly->MoveOut(Position::Right);
    p.t.Frames(20);
    ExpectAt(p.pos(), {200, 0}, "half of 400");
    // The offset is worked out anew from the current size. At progress 0.525 the ease is about
    // 0.537, so x goes from 200 to about 537 in one ordinary step.
    p.rect->SetSizeDelta({1000, 600});
    p.t.Frames(1);
    ExpectAt(p.pos(), {1000 * MenuPanelFlyIn::Ease(p.TAfter(21)), 0}, "new width from the next step");
    p.t.Frames(30);
    ExpectAt(p.pos(), {1000, 0}, "ends one new width to the right");
}

TEST(MenuPanelFlyInTest, IntegerFormsPassValuesThroughAndOutsideValuesMeanCenter) {
    Panel p(1.0f);
    p.fly->MoveIn(1);
    EXPECT_EQ(p.fly->startPosition, Position::Up);
    EXPECT_EQ(p.fly->targetPosition, Position::Center);
    for (int bad : {5, -1, 99}) {
        p.fly->MoveOut(bad);
        EXPECT_EQ(static_cast<int>(p.fly->targetPosition), bad) << "handed on unchanged";
        // More than the 40 frames of a slide, so this is the resting place and not a point on the
        // way.
        p.t.Frames(45);
        ExpectAt(p.pos(), {0, 0}, "an unknown side is the centre");
        p.fly->MoveIn(bad);
        p.t.Frames(45);
        ExpectAt(p.pos(), {0, 0}, "from an unknown side is from the centre");
    }
}

TEST(MenuPanelFlyInTest, EventListsRunAtEveryCall) {
    Panel p;
    int in = 0, out = 0;
    p.fly->methodsOnMoveIn.Add([&] { ++in; });
    p.fly->methodsOnMoveOut.Add([&] { ++out; });
    p.fly->MoveIn(Position::Up);
    p.fly->MoveIn(Position::Up);
    p.fly->MoveOut(Position::Down);
    EXPECT_EQ(in, 2);
    EXPECT_EQ(out, 1);
}

TEST(MenuPanelFlyInTest, WithoutARectangleItWarnsOnceAndDoesNothing) {
    LogCapture log;
    TestWorld t;
    auto& fly = t.world.CreateObject("NoRect").AddComponent<MenuPanelFlyIn>();
    fly.MoveIn(Position::Up);
    t.Frames(5);
    // Switching the object off and on again must not bring the warning back.
    fly.gameObject().SetActive(false);
    fly.gameObject().SetActive(true);
    t.Frames(5);
    EXPECT_EQ(log.Count("no RectTransform"), 1);
}

} // namespace
