/*
 * Drives Animator components through small controllers built in code and checks the state, scale,
 * position and alpha they show after a counted number of frames. Each test builds a controller,
 * hands it to an animator on a new object, then alternates parameter changes or Play calls with
 * frames of the fixture's TestWorld. Frame counts carry the meaning: the frame that enters a state
 * shows its time 0, and each later one adds a frame's time, so n frames after entry show n - 1
 * steps. Controllers are shared pointers, and the behaviours attached to them stay reachable from
 * the test, which reads their counters.
 */
#include "engine/Log.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace bulwark::engine;
using bulwark::test::TestWorld;

namespace {

// Like the panels' SetValueTrue / SetValueFalse: sets a parameter on entering its state.
struct SetBoolOnEnter : StateMachineBehaviour {
    std::string parameter;
    bool value;
    int enters = 0, exits = 0;
    SetBoolOnEnter(std::string p, bool v) : parameter(std::move(p)), value(v) {}
    // The parameter is written from inside the state change itself, so the animator has to accept
    // SetBool while it is entering a state. Entry is always reported at normalized time 0, also
    // when Play caused it.
    void OnStateEnter(Animator& a, const AnimatorStateInfo& info, int) override {
        ++enters;
        EXPECT_EQ(info.normalizedTime, 0.0f);
        a.SetBool(parameter, value);
    }
    void OnStateExit(Animator&, const AnimatorStateInfo&, int) override { ++exits; }
};

AnimState State(std::string name, std::vector<AnimTrack> tracks = {}) {
    AnimState s;
    s.name = std::move(name);
    s.tracks = std::move(tracks);
    return s;
}

// A panel that starts in Hidden, the first state added. Open grows from 0 to 1 and slides up by
// 200 over 0.5 s; Closed shrinks back in 0.25 s.
std::shared_ptr<AnimatorController> PanelController() {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("isOpen");
    c->AddState(State("Hidden", {AnimTrack::UniformScale({{0, 0}})}));
    AnimState open = State("Open");
    open.tracks.push_back(AnimTrack::UniformScale({{0, 0}, {0.5f, 1}}));
    open.tracks.push_back(AnimTrack::Vectors(AnimProperty::AnchoredPositionOffset, {{0, {0, -200, 0}}, {0.5f, {0, 0, 0}}}));
    c->AddState(std::move(open));
    c->AddState(State("Closed", {AnimTrack::UniformScale({{0, 1}, {0.25f, 0}})}));
    // The flag stays true for as long as the panel is open, so this transition must not enter Open
    // again while it is current. If it did, the scale would stay at its first key and never reach
    // 1.
    EXPECT_TRUE(c->AddAnyStateTransition("Open", {{"isOpen", true}}));
    // No exit time is asked for here, so closing cuts Open short as soon as the flag drops.
    EXPECT_TRUE(c->AddTransition("Open", "Closed", {{"isOpen", false}}));
    return c;
}

// The punch rises from 1 to 1.2 at 0.075 s and is back at 1 at 0.15 s. Its way out has no
// conditions and waits for the exit time, so it plays through unless Play interrupts it.
std::shared_ptr<AnimatorController> BlockController() {
    auto c = std::make_shared<AnimatorController>();
    c->AddState(State("Idle"));
    c->AddState(State("EnemyBlock_Hit", {AnimTrack::UniformScale({{0, 1}, {0.075f, 1.2f}, {0.15f, 1}})}));
    EXPECT_TRUE(c->AddTransition("EnemyBlock_Hit", "Idle", {}, true));
    return c;
}

class AnimatorTest : public ::testing::Test {
protected:
    TestWorld t;
    Animator& MakeAnimator(std::shared_ptr<const AnimatorController> c, const std::string& name = "obj") {
        RectTransform& rt = RectTransform::Create(t.world, name);
        // A position away from zero tells an offset from an absolute value: the first key of the
        // open panel, -200, must give y = 300 and not -200.
        rt.SetAnchoredPosition({10, 500});
        Animator& a = rt.gameObject().AddComponent<Animator>();
        a.SetController(std::move(c));
        return a;
    }
    // One axis is enough, as the scale tracks in these tests are uniform.
    static float ScaleOf(const Animator& a) { return a.transform().localScale().x; }
};

TEST_F(AnimatorTest, BoolParameterDrivesThePanelThroughItsStates) {
    Animator& a = MakeAnimator(PanelController());
    RectTransform& rt = *a.GetComponent<RectTransform>();
    t.Frames(1);
    EXPECT_TRUE(a.IsInState("Hidden"));
    EXPECT_EQ(ScaleOf(a), 0);

    a.SetBool("isOpen", true);
    t.Frames(1);
    EXPECT_TRUE(a.IsInState("Open"));
    EXPECT_EQ(ScaleOf(a), 0) << "a state's first frame shows its time 0";
    EXPECT_NEAR(rt.anchoredPosition().y, 300, 1e-3) << "offset from where it stood";
    t.Frames(15);  // 0.25 s
    // Halfway through the 0.5 s tracks: the scale is 0.5, and the offset is -100, which puts y at
    // 400.
    EXPECT_NEAR(ScaleOf(a), 0.5f, 1e-3);
    EXPECT_NEAR(rt.anchoredPosition().y, 400, 0.1);
    EXPECT_NEAR(a.CurrentStateNormalizedTime(), 0.5f, 1e-3);
    // 0.75 s into a state of 0.5 s, well past the last key.
    t.Frames(30);
    EXPECT_EQ(ScaleOf(a), 1) << "holds its last key";
    EXPECT_EQ(rt.anchoredPosition(), Vec2(10, 500));
    EXPECT_TRUE(a.IsInState("Open"));

    a.SetBool("isOpen", false);
    t.Frames(1);
    EXPECT_TRUE(a.IsInState("Closed"));
    // 15 steps after the entry frame make 0.25 s, the time of the last key in Closed.
    t.Frames(15);
    EXPECT_NEAR(ScaleOf(a), 0, 1e-3);
    EXPECT_TRUE(a.GetBool("isOpen") == false);
}

TEST_F(AnimatorTest, PlayStartsTheHitPunchFromItsStartEveryTime) {
    // With steps of 0.025 s the peak lies exactly 3 steps after entry and the end 6 steps, so both
    // can be checked without interpolation.
    t.frameTime = 0.025f;
    Animator& a = MakeAnimator(BlockController(), "block");
    t.Frames(1);
    a.Play("EnemyBlock_Hit");
    EXPECT_TRUE(a.IsInState("EnemyBlock_Hit"));
    // Play has entered the state already, yet this frame still shows time 0 and doesn't advance
    // it.
    t.Frames(1);
    EXPECT_NEAR(ScaleOf(a), 1, 1e-4);
    t.Frames(2);  // 0.05 s
    // Two thirds of the way up to the peak: 1 + 0.2 * 0.05 / 0.075 = 1.133.
    EXPECT_NEAR(ScaleOf(a), 1 + 0.2f * 0.05f / 0.075f, 1e-4);
    a.Play("EnemyBlock_Hit");  // hit again mid-punch: back to the start
    t.Frames(1);
    EXPECT_NEAR(a.CurrentStateNormalizedTime(), 0, 1e-6);
    EXPECT_NEAR(ScaleOf(a), 1, 1e-4);
    t.Frames(3);
    EXPECT_NEAR(ScaleOf(a), 1.2f, 1e-4);
    t.Frames(3);
    EXPECT_NEAR(ScaleOf(a), 1, 1e-4);
    t.Frames(1);
    EXPECT_TRUE(a.IsInState("Idle")) << "leaves on its exit time";
    // The scale would read 1 whether or not it was still being written, so the version is compared
    // to show that nothing touches the transform.
    const auto version = a.transform().Version();
    t.Frames(10);
    EXPECT_EQ(a.transform().Version(), version) << "a finished punch leaves the transform alone";
}

TEST_F(AnimatorTest, SpeedAndTimeModeScaleTheStateTime) {
    t.frameTime = 0.025f;
    struct Case {
        float speed;
        Animator::UpdateMode mode;
        float timeScale;
        // The frame time times speed, times the time scale in Scaled mode only: 0.025 * 2 * 0.5 =
        // 0.025. No case goes past the peak at 0.075 s, so the straight-line formula for the scale
        // holds.
        float stateSeconds;  // after one frame past the entry frame
    };
    const Case cases[] = {
        {1, Animator::UpdateMode::Scaled, 1, 0.025f},  {0, Animator::UpdateMode::Scaled, 1, 0},
        {2, Animator::UpdateMode::Scaled, 1, 0.05f},   {1, Animator::UpdateMode::Scaled, 0, 0},
        {1, Animator::UpdateMode::Unscaled, 0, 0.025f}, {2, Animator::UpdateMode::Scaled, 0.5f, 0.025f},
    };
    int i = 0;
    for (const Case& c : cases) {
        Animator& a = MakeAnimator(BlockController(), "block" + std::to_string(i++));
        a.speed = c.speed;
        a.updateMode = c.mode;
        t.world.time().SetTimeScale(c.timeScale);
        t.Frames(1);
        a.Play("EnemyBlock_Hit");
        t.Frames(2);
        EXPECT_NEAR(a.CurrentStateNormalizedTime(), c.stateSeconds / 0.15f, 1e-4) << c.speed << " " << c.timeScale;
        EXPECT_NEAR(ScaleOf(a), 1 + 0.2f * c.stateSeconds / 0.075f, 1e-4) << c.speed << " " << c.timeScale;
        // The cases share one world and its time scale, so the finished animator is switched off
        // before the next case changes them.
        a.gameObject().SetActive(false);
    }
}

TEST_F(AnimatorTest, StateBehavioursRunOnEntryAndCanSetParameters) {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("isOpen");
    c->AddBool("wasOpened");
    c->AddState(State("Idle"));
    c->AddState(State("Open", {AnimTrack::UniformScale({{0, 1}, {0.1f, 2}})}));
    // Clearing the flag on entry turns it into a one-time request: without that, the any-state
    // transition would find it true again after the return to Idle.
    auto reset = std::make_shared<SetBoolOnEnter>("isOpen", false);
    auto mark = std::make_shared<SetBoolOnEnter>("wasOpened", true);
    c->AddBehaviour("Open", reset);
    c->AddBehaviour("Open", mark);
    c->AddAnyStateTransition("Open", {{"isOpen", true}});
    // The condition is met from the moment of entry, because the behaviour has just cleared the
    // flag. It is the exit time that keeps Open running for its 0.1 s.
    c->AddTransition("Open", "Idle", {{"isOpen", false}}, true);
    Animator& a = MakeAnimator(c);
    t.Frames(1);
    a.SetBool("isOpen", true);
    t.Frames(1);
    EXPECT_TRUE(a.IsInState("Open"));
    EXPECT_FALSE(a.GetBool("isOpen")) << "its behaviour reset the flag on entry";
    EXPECT_TRUE(a.GetBool("wasOpened"));
    EXPECT_EQ(reset->enters, 1);
    // 3 steps after entry are 0.05 s, half of the state; the 4 that follow bring it to about 0.117
    // s, past the end.
    t.Frames(3);
    EXPECT_TRUE(a.IsInState("Open")) << "the exit time is not reached yet";
    t.Frames(4);
    EXPECT_TRUE(a.IsInState("Idle"));
    EXPECT_EQ(reset->exits, 1);
    a.Play("Open");
    // Checked with no frame in between, so the behaviour must have run inside the Play call.
    EXPECT_EQ(mark->enters, 2) << "Play enters at once";
}

TEST_F(AnimatorTest, MissingNamesWarnOncePerAnimatorAndChangeNothing) {
    Animator& a = MakeAnimator(PanelController());
    t.Frames(1);
    // Capturing starts after the first frame, and neither misspelt name is part of the correct
    // one, so the counts can't mix.
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        a.SetBool("isOpn", true);
        EXPECT_FALSE(a.GetBool("isOpn"));
        a.Play("Opne");
        t.Frames(1);
    }
    EXPECT_FALSE(a.HasParameter("isOpn"));
    EXPECT_TRUE(a.HasParameter("isOpen"));
    EXPECT_EQ(log.Count("isOpn"), 1);
    EXPECT_EQ(log.Count("Opne"), 1);
    EXPECT_TRUE(a.IsInState("Hidden"));
    EXPECT_FALSE(a.GetBool("isOpen"));

    Animator& bare = MakeAnimator(nullptr, "bare");
    bare.SetBool("isOpen", true);
    bare.Play("Open");
    t.Frames(1);
    EXPECT_EQ(log.Count("isOpen"), 1) << "an animator without a controller warns too, once";
    EXPECT_FALSE(bare.IsInState("Open"));
}

TEST_F(AnimatorTest, AlphaTracksFadeTheBestTargetAndDisabledAnimatorsHold) {
    auto c = std::make_shared<AnimatorController>();
    // The first track has no path and fades the animator's own object, while the others name a
    // child by its path from there. The last one matches nothing and must not keep its neighbours
    // from working.
    c->AddState(State("FadeIn", {AnimTrack::Alpha({{0, 0}, {0.5f, 1}}), AnimTrack::Alpha({{0, 1}, {0.5f, 0}}, "Frame/Icon"),
                                 AnimTrack::Alpha({{0, 1}}, "Frame/Missing")}));
    LogCapture log;
    Animator& a = MakeAnimator(c, "panel");
    // The targets are added after the controller is set but before the first frame, so the tracks
    // must still find them by then.
    UIImage& background = a.gameObject().AddComponent<UIImage>();
    CanvasGroup& group = a.gameObject().AddComponent<CanvasGroup>();
    GameObject& frame = RectTransform::Create(t.world, "Frame", &a.gameObject()).gameObject();
    UIImage& icon = RectTransform::Create(t.world, "Icon", &frame).gameObject().AddComponent<UIImage>();
    t.Frames(16);  // entry + 15 frames = 0.25 s
    EXPECT_NEAR(group.alpha, 0.5f, 1e-3) << "the group outranks the graphic";
    EXPECT_EQ(background.color.a, 1);
    EXPECT_NEAR(icon.color.a, 0.5f, 1e-3) << "tracks reach children by path";
    // One warning in 16 frames: the missing target is not reported again on each frame.
    EXPECT_EQ(log.Count("Frame/Missing"), 1);

    a.SetEnabled(false);
    t.Frames(30);
    EXPECT_NEAR(group.alpha, 0.5f, 1e-3) << "a disabled animator keeps its pose";
    a.SetEnabled(true);
    // The state goes on from the 0.25 s it held, and 30 frames take it past the last key at 0.5 s.
    // Starting over would leave it just short of the end.
    t.Frames(30);
    EXPECT_EQ(group.alpha, 1);
    EXPECT_EQ(icon.color.a, 0);
}

} // namespace
