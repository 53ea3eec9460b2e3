/*
 * Checks how AnimationManager drives an "isOpen" parameter and named states on the Animator beside
 * it, at once or after a wait, and how related components do the same. PanelWorld builds a panel
 * inside a BuildScope, and the tests then move time with RunFor and read the animator back. Waits
 * are checked just before and just after they are due, for example at 0.95 s and 1.05 s for a wait
 * of 1 s. Time scale changes show that waits count scaled time, while RunFor counts unscaled time.
 * The last tests cover the fly-in panel, the state behaviours and the component that switches an
 * animator off.
 */
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "scenes/AnimationManager.h"
#include "scenes/MenuPanelFlyIn.h"
#include "scenes/SetValueFalse.h"
#include "scenes/SetValueTrue.h"
#include "scenes/WaitAndDisableAnimator.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace bulwark;
using namespace bulwark::engine;
using bulwark::test::TestWorld;

namespace {

AnimState State(const char* name) {
    AnimState s;
    s.name = name;
    return s;
}

// A panel machine: "Closed" <-> "Open" on "isOpen", plus a "Shake" state.
std::shared_ptr<AnimatorController> PanelController(bool withIsOpen = true) {
    auto c = std::make_shared<AnimatorController>();
    // Without the parameter the two transitions must go as well, since their conditions name it;
    // the states stay, so direct switching can still be tested.
    if (withIsOpen) c->AddBool("isOpen");
    c->AddBool("other");
    c->AddState(State("Closed"));
    c->AddState(State("Open"));
    c->AddState(State("Shake"));
    if (withIsOpen) {
        c->AddTransition("Closed", "Open", {{"isOpen", true}});
        c->AddTransition("Open", "Closed", {{"isOpen", false}});
    }
    return c;
}

// One panel with an animator and a manager, both owned by the world in `t`; the pointers are valid
// as long as that world keeps the panel.
struct PanelWorld {
    TestWorld t;
    Animator* anim = nullptr;
    AnimationManager* manager = nullptr;

    // `setup` writes the manager's settings before it wakes, as a scene would.
    explicit PanelWorld(std::function<void(AnimationManager&)> setup = {},
                        std::shared_ptr<AnimatorController> controller = PanelController()) {
        // Components created in the scope wake when it closes, so the controller and the settings
        // below are in place by then.
        World::BuildScope scope(t.world);
        auto& o = t.world.CreateObject("Panel");
        anim = &o.AddComponent<Animator>();
        // A null controller leaves the animator without a state machine.
        if (controller) anim->SetController(controller);
        manager = &o.AddComponent<AnimationManager>();
        if (setup) setup(*manager);
    }
    bool isOpen() const { return anim->GetBool("isOpen"); }
};

TEST(AnimationManagerTest, ClosesAtCreationUnlessOpenOnStart) {
    // Start from an open default so the close at creation shows.
    auto openByDefault = std::make_shared<AnimatorController>();
    // With a default of false, a manager that did nothing would pass the check below.
    openByDefault->AddBool("isOpen", true);
    openByDefault->AddState(State("Idle"));
    PanelWorld closed({}, openByDefault);
    EXPECT_FALSE(closed.isOpen());

    PanelWorld opening([](AnimationManager& m) {
        m.isOpenOnStart = true;
        m.waitingTimeOnStart = 0.5f;
    });
    EXPECT_FALSE(opening.isOpen());
    // The wait is 0.5 s: still closed at 0.45 s, open at 0.55 s.
    opening.t.RunFor(0.45f);
    EXPECT_FALSE(opening.isOpen());
    opening.t.RunFor(0.1f);
    EXPECT_TRUE(opening.isOpen());
    // The parameter changes first; the transition to the "Open" state needs another frame of the
    // animator.
    opening.t.Frames(1);
    EXPECT_TRUE(opening.anim->IsInState("Open"));
}

TEST(AnimationManagerTest, OpenAndCloseAfterStartRunSideBySideFromCreation) {
    // Close is due at 1 s, open at 2 s: the panel ends open.
    PanelWorld p([](AnimationManager& m) {
        m.isOpenOnStart = true;
        m.waitingTimeOnStart = 2;
        m.closeAfterStart = true;
        m.waitingTimeToClose = 1;
    });
    p.t.RunFor(0.5f);
    // The panel is closed from creation, so without this the close due at 1 s would change nothing
    // that could be seen.
    p.anim->SetBool("isOpen", true);  // someone opens it early
    // Now at 0.95 s; the steps that follow reach 1.05 s, 1.95 s and 2.05 s, either side of the
    // close at 1 s and the open at 2 s.
    p.t.RunFor(0.45f);
    EXPECT_TRUE(p.isOpen());
    p.t.RunFor(0.1f);
    EXPECT_FALSE(p.isOpen()) << "closed 1 s after creation, not after the opening";
    p.t.RunFor(0.9f);
    EXPECT_FALSE(p.isOpen());
    p.t.RunFor(0.1f);
    EXPECT_TRUE(p.isOpen());
    // Long enough for a close counted from the opening at 2 s to show, as that would fall at 3 s.
    p.t.RunFor(3);
    EXPECT_TRUE(p.isOpen()) << "ends open";
}

TEST(AnimationManagerTest, TimedRoutinesAreIndependentAndFollowScaledTime) {
    PanelWorld p;
    // The close is queued first and the panel opened after it, so the order of calls alone would
    // leave it open.
    p.manager->ClosePanelAfterTime(1);
    p.manager->OpenPanel();
    EXPECT_TRUE(p.isOpen());
    p.t.RunFor(1.05f);
    EXPECT_FALSE(p.isOpen()) << "a later OpenPanel does not cancel a waiting close";

    p.t.world.time().SetTimeScale(0);
    p.manager->OpenPanelAfterTime(0.5f);
    p.manager->WaitAndOpen(0.5f);
    // Both waits are 0.5 s and 3 s of frames go by, but at scale 0 none of that counts.
    p.t.RunFor(3);
    EXPECT_FALSE(p.isOpen()) << "frozen time: nothing opens";
    p.t.world.time().SetTimeScale(2);
    // At scale 2, 0.3 s of frames is 0.6 s of scaled time, just past the 0.5 s waits.
    p.t.RunFor(0.3f);
    EXPECT_TRUE(p.isOpen()) << "0.5 s of scaled time is 0.25 s at scale 2";
}

TEST(AnimationManagerTest, WaitAndSetAnimationTakesTheWaitOfTheMomentOfTheCall) {
    PanelWorld p;
    p.t.Frames(1);
    p.manager->SetWaitingTimeBeforeAnimation(1);
    p.manager->WaitAndSetAnimation("Shake");
    // Changed while the first wait runs: if the routine read the value late, "Shake" would come
    // after 5 s and the check at 1.05 s would fail.
    p.manager->SetWaitingTimeBeforeAnimation(5);
    p.t.RunFor(0.95f);
    EXPECT_FALSE(p.anim->IsInState("Shake"));
    p.t.RunFor(0.1f);
    EXPECT_TRUE(p.anim->IsInState("Shake"));
    p.manager->SetAnimation("Open");
    EXPECT_TRUE(p.anim->IsInState("Open")) << "SetAnimation switches at once";
}

TEST(AnimationManagerTest, DeactivationDropsWaitingRoutines) {
    PanelWorld p;
    p.manager->OpenPanelAfterTime(0.5f);
    // Lets the routine get going, so that a wait under way is what the deactivation drops.
    p.t.Frames(1);
    p.manager->gameObject().SetActive(false);
    p.t.RunFor(1);
    p.manager->gameObject().SetActive(true);
    // Each run is longer than the 0.5 s wait, so the single check below catches both an opening
    // while inactive and a wait that resumes on reactivation.
    p.t.RunFor(1);
    EXPECT_FALSE(p.isOpen());
}

TEST(AnimationManagerTest, BrokenMachinesDoNothingAndWarnOnce) {
    // `isOpen` tells whether the controller has that parameter; it matters just where `controller`
    // is true.
    struct Case {
        const char* name;
        bool animator;
        bool controller;
        bool isOpen;
        const char* warning;
    } cases[] = {
        {"no animator", false, false, false, "no animation state machine"},
        {"animator without controller", true, false, false, "no animation state machine"},
        {"no isOpen parameter", true, true, false, "no \"isOpen\" parameter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        TestWorld t;
        AnimationManager* m = nullptr;
        Animator* anim = nullptr;
        {
            World::BuildScope scope(t.world);
            auto& o = t.world.CreateObject("Panel");
            if (c.animator) anim = &o.AddComponent<Animator>();
            // Relies on the table: a case with a controller also has an animator, otherwise `anim`
            // would be null here.
            if (c.controller) anim->SetController(PanelController(c.isOpen));
            m = &o.AddComponent<AnimationManager>();
        }
        m->OpenPanel();
        // The delayed call falls due inside the 0.5 s run below, so its warning, if it gave one,
        // would be in the count.
        m->ClosePanelAfterTime(0.1f);
        m->SetAnimation("Shake");
        t.RunFor(0.5f);
        EXPECT_EQ(log.Count(c.warning), 1);
        EXPECT_EQ(log.Count("AnimationManager"), 1) << "one warning, whatever was called";
        // The missing parameter stops opening and closing, not SetAnimation, which needs no
        // parameter.
        if (anim && c.controller) {
            EXPECT_TRUE(anim->IsInState("Shake")) << "states still switch";
        }
    }
    // An unknown state: nothing changes, one warning however often it is asked for.
    LogCapture log;
    PanelWorld p;
    p.t.Frames(1);
    p.manager->SetAnimation("Nowhere");
    p.manager->SetWaitingTimeBeforeAnimation(0.1f);
    p.manager->WaitAndSetAnimation("Nowhere");
    // The second request comes due after 0.1 s, so both the direct and the delayed path have met
    // the unknown name before the count.
    p.t.RunFor(0.3f);
    EXPECT_TRUE(p.anim->IsInState("Closed"));
    EXPECT_EQ(log.Count("Nowhere"), 1);
}

TEST(AnimationManagerTest, FlyInOpensAndClosesTheManagerOnItsObject) {
    TestWorld t;
    Animator* anim = nullptr;
    MenuPanelFlyIn* fly = nullptr;
    {
        World::BuildScope scope(t.world);
        auto& canvas = t.world.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        auto& rect = RectTransform::Create(t.world, "Panel", &canvas);
        anim = &rect.gameObject().AddComponent<Animator>();
        anim->SetController(PanelController());
        rect.gameObject().AddComponent<AnimationManager>();
        fly = &rect.gameObject().AddComponent<MenuPanelFlyIn>();
    }
    t.Frames(1);
    // The fly-in is never given the manager; it has to find it on its own object.
    fly->MoveIn(MenuPanelFlyIn::Position::Center);
    EXPECT_TRUE(anim->GetBool("isOpen")) << "MoveIn(Center) still opens";
    fly->MoveOut(MenuPanelFlyIn::Position::Left);
    EXPECT_FALSE(anim->GetBool("isOpen"));
    // The overload that takes a number must open the manager too, not just the one that takes a
    // Position.
    fly->MoveIn(1);
    EXPECT_TRUE(anim->GetBool("isOpen"));
}

TEST(StateBehaviourTest, EnteringAStateSetsItsParameter) {
    TestWorld t;
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("isOpen", false);
    // Starts true so that clearing it can be seen; "isOpen" starts false for the opposite reason.
    c->AddBool("hint", true);
    c->AddState(State("Idle"));
    c->AddState(State("Opened"));
    c->AddState(State("Closing"));
    c->AddBehaviour("Opened", std::make_shared<SetValueTrue>("isOpen"));
    c->AddBehaviour("Closing", std::make_shared<SetValueFalse>("isOpen"));
    // A second behaviour on the same state: both must run on entry, each on its own parameter.
    c->AddBehaviour("Closing", std::make_shared<SetValueFalse>("hint"));
    auto& anim = t.world.CreateObject("A").AddComponent<Animator>();
    anim.SetController(c);
    t.Frames(1);
    anim.Play("Opened");
    EXPECT_TRUE(anim.GetBool("isOpen"));
    // "Opened" has no behaviour for this parameter, so it must keep its default.
    EXPECT_TRUE(anim.GetBool("hint"));
    anim.Play("Closing");
    EXPECT_FALSE(anim.GetBool("isOpen"));
    EXPECT_FALSE(anim.GetBool("hint"));
}

TEST(WaitAndDisableAnimatorTest, SwitchesTheAnimatorOffAfterItsScaledWait) {
    TestWorld t;
    auto& o = t.world.CreateObject("Logo");
    auto& anim = o.AddComponent<Animator>();
    anim.SetController(PanelController());
    // Written after the component is added but before the first frame, so the wait must not be
    // fixed while the component is being added.
    o.AddComponent<WaitAndDisableAnimator>().secondsToWait = 1;
    t.world.time().SetTimeScale(0);
    t.RunFor(2);
    EXPECT_TRUE(anim.enabled()) << "frozen time holds the wait";
    t.world.time().SetTimeScale(1);
    // The 2 s at scale 0 added nothing, so the 1 s wait is at 0.95 s here and at 1.05 s after the
    // next run.
    t.RunFor(0.95f);
    EXPECT_TRUE(anim.enabled());
    t.RunFor(0.1f);
    EXPECT_FALSE(anim.enabled());
}

} // namespace
