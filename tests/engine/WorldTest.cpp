/*
 * Runs a World frame by frame and checks when component hooks fire, when objects really go, and
 * which components searches, singletons and scene loads leave in place. Recording components
 * append their hook names to one shared list, which the fixture empties before each of its tests
 * and the tests compare with the expected order. Destroying an object and LoadScene take effect at
 * the end of a frame, so tests look once before and once after running one. The tests of Time need
 * no World and call Advance directly.
 */
#include "engine/Log.h"
#include "engine/World.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bulwark::engine;
using bulwark::test::TestWorld;

namespace {

// Shared by the recording components of all Worlds in this program. It outlives the components, so
// hooks that run while a World is torn down can still append to it.
std::vector<std::string> g_events;

// Logs each hook under the id held at the moment of the call, so an id set too late shows up as
// "r". Update and LateUpdate are logged for the first update only, which keeps the expected lists
// the same length however many frames run.
struct Recorder : Component {
    std::string id = "r";
    int updates = 0;
    void Awake() override { g_events.push_back(id + ".Awake"); }
    void OnEnable() override { g_events.push_back(id + ".OnEnable"); }
    void Start() override { g_events.push_back(id + ".Start"); }
    void Update() override {
        ++updates;
        if (updates == 1) g_events.push_back(id + ".Update");
    }
    void LateUpdate() override {
        if (updates == 1) g_events.push_back(id + ".LateUpdate");
    }
    void OnDisable() override { g_events.push_back(id + ".OnDisable"); }
    void OnDestroy() override { g_events.push_back(id + ".OnDestroy"); }
};

struct Spawner : Component {
    bool spawned = false;
    void Update() override {
        // Without this guard a new clone would be made each frame and the event list would keep
        // growing.
        if (spawned) return;
        spawned = true;
        // The id is set after AddComponent returns, yet the test expects "clone.Awake", so
        // Instantiate must hold Awake back until this builder has finished.
        Prefab p{"child", [](GameObject& o) { o.AddComponent<Recorder>().id = "clone"; }};
        world().Instantiate(p, {3, 4, 0});
    }
};

// Claims the slot that survives scene loads, where the first copy wins. It never calls Release, so
// the World itself has to notice when the holder goes.
struct Persistent : Component {
    void Awake() override { world().ClaimPersistent(*this); }
};

// Claims the slot where the newest copy wins and gives it back in OnDestroy. Release must do
// nothing for a copy that has already been replaced.
struct SceneSingleton : Component {
    void Awake() override { world().ClaimScene(*this); }
    void OnDestroy() override { world().Release(*this); }
};

} // namespace

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
    TestWorld t;
};

TEST_F(WorldTest, LifecycleRunsInOrderAndAwakeSeesSettingsOfTheBuild) {
    {
        // Awake waits until this scope closes. Without it, Awake would run inside AddComponent and
        // log "r.Awake" before the id is set.
        World::BuildScope scope(t.world);
        auto& o = t.world.CreateObject("a");
        o.AddComponent<Recorder>().id = "a";  // set after AddComponent: Awake must see it
    }
    // Two frames, though the expected list has one Update: the second must bring no further Awake,
    // OnEnable or Start.
    t.Frames(2);
    auto* o = t.world.Find("a");
    ASSERT_NE(o, nullptr);
    o->Destroy();
    EXPECT_TRUE(o->IsMarkedForDestroy());
    EXPECT_EQ(t.world.Find("a"), o) << "a marked object still exists until the frame ends";
    t.Frames(1);
    EXPECT_EQ(t.world.Find("a"), nullptr);
    const std::vector<std::string> want = {"a.Awake", "a.OnEnable", "a.Start", "a.Update",
                                           "a.LateUpdate", "a.OnDisable", "a.OnDestroy"};
    EXPECT_EQ(g_events, want);
}

TEST_F(WorldTest, ObjectClonedDuringAFrameStartsBeforeItsFirstUpdate) {
    t.world.CreateObject("spawner").AddComponent<Spawner>();
    t.Frames(1);
    auto* clone = t.world.Find("child");
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->transform().position(), Vec3(3, 4, 0));
    EXPECT_EQ(clone->transform().rotation(), Quat(1, 0, 0, 0));
    // The clone was made in the middle of a frame's updates, so it is awake and enabled at once,
    // but Start and its first Update wait for the next frame.
    EXPECT_EQ((std::vector<std::string>{"clone.Awake", "clone.OnEnable"}), g_events);
    t.Frames(1);
    EXPECT_EQ((std::vector<std::string>{"clone.Awake", "clone.OnEnable", "clone.Start", "clone.Update",
                                        "clone.LateUpdate"}),
              g_events);
}

TEST_F(WorldTest, RefsReadAsNoneOnceTheObjectIsFreed) {
    auto& o = t.world.CreateObject("x");
    auto& r = o.AddComponent<Recorder>();
    Ref<GameObject> ro(o);
    Ref<Recorder> rr(r);
    t.world.Destroy(o);
    // Between the mark and the end of the frame a Ref still converts to true, because the object
    // can still be reached; Live() is the stricter question and already says no.
    EXPECT_TRUE(ro && rr);
    EXPECT_FALSE(ro.Live());
    t.Frames(1);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rr);
    // A new object may reuse the slot; the old handle must still read as none.
    auto& n = t.world.CreateObject("y");
    EXPECT_FALSE(ro);
    EXPECT_TRUE(Ref<GameObject>(n));
}

TEST_F(WorldTest, DeactivationCallsOnDisableAndReactivationOnEnable) {
    auto& parent = t.world.CreateObject("p");
    auto& child = t.world.CreateObject("c", &parent);
    child.AddComponent<Recorder>().id = "c";
    t.Frames(1);
    // Drops the events of the first frame, so the list holds only what the two SetActive calls
    // cause. No frame runs between them, so both hooks must fire inside the calls.
    g_events.clear();
    parent.SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    // The child's own flag stays set while its parent is off; that is how it comes back by itself
    // when the parent does.
    EXPECT_TRUE(child.activeSelf());
    parent.SetActive(true);
    EXPECT_EQ((std::vector<std::string>{"c.OnDisable", "c.OnEnable"}), g_events);
}

TEST_F(WorldTest, FindByTagAndTypeRespectActivity) {
    auto& a = t.world.CreateObject("a");
    a.SetTag("Border");
    a.AddComponent<Recorder>();
    auto& b = t.world.CreateObject("b");
    b.AddComponent<Recorder>();
    b.SetActive(false);
    EXPECT_EQ(t.world.FindWithTag("Border"), &a);
    EXPECT_EQ(t.world.FindWithTag("Nope"), nullptr);
    // The plain count leaves out b, whose object is inactive; passing true counts it as well,
    // giving 2.
    EXPECT_EQ(t.world.CountObjectsOfType<Recorder>(), 1);
    EXPECT_EQ(t.world.CountObjectsOfType<Recorder>(true), 2);
    a.SetActive(false);
    EXPECT_EQ(t.world.FindWithTag("Border"), nullptr);
}

struct Shape : Component {};
struct Square : Shape {};
struct Round : Shape {};
struct Unrelated : Component {};
// The virtual destructor and the int give this base a size of its own, so the Shape part of Both
// does not start at the object's address.
struct Mixin {
    virtual ~Mixin() = default;
    int weight = 0;
};
struct Both : Mixin, Shape {};  // Shape is not its first base: casts must adjust the pointer

// Type searches remember per class whether it matches; asking again, and asking for a
// base and then a derived class, must give the same answers as the first time.
TEST_F(WorldTest, TypeSearchesFindDerivedClassesEveryTime) {
    auto& o = t.world.CreateObject("o");
    Square& square = o.AddComponent<Square>();
    Round& round = o.AddComponent<Round>();
    o.AddComponent<Unrelated>();
    Both& both = t.world.CreateObject("both").AddComponent<Both>();
    // The first pass fills the remembered answers and the second reads them, so a wrong entry left
    // by one search would show in the other.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Shape*> shapes;
        t.world.FindObjectsOfType(shapes);
        ASSERT_EQ(shapes.size(), 3u) << "pass " << pass;
        EXPECT_EQ(shapes[0], static_cast<Shape*>(&square));
        EXPECT_EQ(shapes[1], static_cast<Shape*>(&round));
        EXPECT_EQ(shapes[2], static_cast<Shape*>(&both));
        EXPECT_EQ(o.GetComponent<Round>(), &round);
        // Square and Round both match Shape; the one attached first is returned.
        EXPECT_EQ(o.GetComponent<Shape>(), static_cast<Shape*>(&square));
        EXPECT_EQ(t.world.CountObjectsOfType<Unrelated>(), 1);
        EXPECT_EQ(t.world.CountObjectsOfType<Square>(), 1);
        EXPECT_EQ(t.world.FindObjectOfType<Both>(), &both);
        EXPECT_EQ(square.gameObject().GetComponent<Both>(), nullptr);
    }
}

// The kept lists must follow attaching and freeing, with the pointer adjusted for a
// class whose Shape part is not first, and include inactive objects.
TEST_F(WorldTest, ComponentsOfTypeFollowAttachingAndFreeing) {
    auto& o = t.world.CreateObject("o");
    Square& square = o.AddComponent<Square>();
    o.AddComponent<Unrelated>();
    // Holds a reference and not a copy: the checks below read the same list after components are
    // added and freed, without asking again. A copy would stay at one entry.
    const std::vector<Shape*>& shapes = t.world.ComponentsOfType<Shape>();
    EXPECT_EQ(shapes, std::vector<Shape*>{&square});
    auto& later = t.world.CreateObject("later");
    Both& both = later.AddComponent<Both>();
    later.SetActive(false);
    EXPECT_EQ(shapes, (std::vector<Shape*>{&square, &both}));
    t.Frames(1);
    o.Destroy();
    EXPECT_EQ(shapes.size(), 2u) << "a marked object stays until the end of the frame";
    t.Frames(1);
    EXPECT_EQ(shapes, std::vector<Shape*>{&both});
    // Asking again must return the same list object, or references held by callers would stop
    // following the World.
    EXPECT_EQ(&t.world.ComponentsOfType<Shape>(), &shapes);
    EXPECT_EQ(t.world.ComponentsOfType<Round>().size(), 0u);
}

// Passes skip components that kept a default hook, but a hook inherited from a game
// class counts as overridden, and the order stays the attach order.
TEST_F(WorldTest, PassesCallEveryOverriddenHookInAttachOrder) {
    struct Ticker : Component {
        std::string id;
        void Update() override { g_events.push_back(id + ".Update"); }
    };
    // Overrides nothing itself. Its Update comes from Ticker, so a check that looked only at the
    // class's own members would skip it.
    struct InheritsTicker : Ticker {};
    struct Physical : Component {
        void FixedUpdate() override { g_events.push_back("p.FixedUpdate"); }
        void LateUpdate() override { g_events.push_back("p.LateUpdate"); }
    };
    auto& o = t.world.CreateObject("o");
    o.AddComponent<Ticker>().id = "a";
    o.AddComponent<Unrelated>();
    o.AddComponent<Physical>();
    auto& late = o.AddComponent<InheritsTicker>();
    late.id = "b";
    // Disabled before the first frame, so "b.Update" is missing from frames 0 and 1 and must
    // appear in frame 2, after "a.Update".
    late.SetEnabled(false);
    t.world.time().SetTimeScale(1);
    for (int frame = 0; frame < 3; ++frame) {
        if (frame == 2) late.SetEnabled(true);
        g_events.clear();
        // One fixed step is 0.02 s, so at scale 1 a frame of this length gives a single
        // FixedUpdate. It comes before a.Update although Physical was attached later: attach order
        // holds only within a pass.
        t.world.Frame(0.02f);
        std::vector<std::string> want{"p.FixedUpdate", "a.Update"};
        if (frame == 2) want.push_back("b.Update");
        want.push_back("p.LateUpdate");
        EXPECT_EQ(g_events, want) << "frame " << frame;
    }
}

TEST_F(WorldTest, SceneLoadKeepsSurvivorsAndFirstPersistentCopyWins) {
    int loads = 0;
    std::string lastLoaded;
    // Declared after the two variables its slot writes to, so it disconnects before they go out of
    // scope.
    ScopedConnection heard = t.world.events().Connect<SceneLoaded>([&](const SceneLoaded& e) {
        ++loads;
        lastLoaded = e.name;
    });
    auto build = [](World& w) {
        w.CreateObject("scenery");
        w.CreateObject("manager").AddComponent<Persistent>();
    };
    t.world.RegisterScene("MainMenu", build);
    t.world.RegisterScene("Game", build);
    ASSERT_TRUE(t.world.LoadSceneNow("MainMenu"));
    Persistent* first = t.world.Instance<Persistent>();
    ASSERT_NE(first, nullptr);
    // A stopped clock must neither hold up the load that follows nor carry over into the new
    // scene.
    t.world.time().SetTimeScale(0);
    t.world.LoadScene("Game");
    EXPECT_EQ(t.world.activeSceneName(), "MainMenu") << "loads wait for the frame's end";
    t.Frames(1);
    EXPECT_EQ(t.world.activeSceneName(), "Game");
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(lastLoaded, "Game");
    EXPECT_EQ(t.world.time().timeScale(), 1.0f) << "a new scene starts at normal speed";
    // The second "manager" lost its claim while the scene was being built, and its object needs
    // the end of a frame to go before copies are counted.
    t.Frames(1);
    std::vector<Persistent*> all;
    t.world.FindObjectsOfType(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(t.world.Instance<Persistent>(), first);
    int scenery = 0;
    for (auto name : {"scenery"}) scenery += t.world.Find(name) != nullptr;
    EXPECT_EQ(scenery, 1) << "the old scenery went, the new one came";
}

// Each World has its own slots: a second World's first copies win there, whatever the
// first World holds, and neither sees the other's.
TEST_F(WorldTest, SingletonsBelongToTheirWorld) {
    TestWorld other;
    EXPECT_EQ(t.world.Instance<Persistent>(), nullptr) << "none before any claim";
    auto& a = t.world.CreateObject("a").AddComponent<Persistent>();
    auto& sceneA = t.world.CreateObject("sa").AddComponent<SceneSingleton>();
    auto& b = other.world.CreateObject("b").AddComponent<Persistent>();
    auto& sceneB = other.world.CreateObject("sb").AddComponent<SceneSingleton>();
    other.world.CreateObject("b2").AddComponent<Persistent>();  // a later copy in B destroys its object
    // The frame lets b2, the losing copy, be freed before the searches below.
    t.Frames(1);
    other.Frames(1);
    EXPECT_EQ(t.world.Instance<Persistent>(), &a);
    EXPECT_EQ(other.world.Instance<Persistent>(), &b);
    EXPECT_EQ(other.world.Find("b2"), nullptr);
    EXPECT_NE(other.world.Find("b"), nullptr) << "the first copy of B is not the loser of A";
    EXPECT_EQ(t.world.Instance<SceneSingleton>(), &sceneA);
    EXPECT_EQ(other.world.Instance<SceneSingleton>(), &sceneB);
}

// Scene habit: the newest copy takes the slot; a copy that goes empties it only if it
// still holds it. Persistent habit: a marked first copy no longer blocks a new one.
TEST_F(WorldTest, SceneSingletonNewestWinsAndPersistentSlotFreesWithItsHolder) {
    auto& older = t.world.CreateObject("older").AddComponent<SceneSingleton>();
    auto& newer = t.world.CreateObject("newer").AddComponent<SceneSingleton>();
    EXPECT_EQ(t.world.Instance<SceneSingleton>(), &newer);
    // The older copy's OnDestroy calls Release although the newer one holds the slot, so an
    // unconditional Release would empty it and the next check would fail.
    t.world.Destroy(older.gameObject());
    t.Frames(1);
    EXPECT_EQ(t.world.Instance<SceneSingleton>(), &newer) << "the older copy left the newer one's slot alone";
    t.world.Destroy(newer.gameObject());
    t.Frames(1);
    EXPECT_EQ(t.world.Instance<SceneSingleton>(), nullptr);

    auto& first = t.world.CreateObject("first").AddComponent<Persistent>();
    // The cast picks the form of Destroy that takes a component instead of its object. The copy is
    // only marked here, and the second claim comes before a frame can free it.
    t.world.Destroy(static_cast<Component&>(first));
    auto& second = t.world.CreateObject("second").AddComponent<Persistent>();
    EXPECT_EQ(t.world.Instance<Persistent>(), &second) << "a copy on its way out does not win";
    // After the first copy is really freed, its going must not clear the slot that second has
    // taken over.
    t.Frames(1);
    EXPECT_EQ(t.world.Instance<Persistent>(), &second);
    EXPECT_NE(t.world.Find("second"), nullptr);
}

TEST_F(WorldTest, UnknownSceneLoadsNothingAndNamesIt) {
    LogCapture log;
    t.world.RegisterScene("MainMenu", [](World& w) { w.CreateObject("m"); });
    t.world.LoadSceneNow("MainMenu");
    // The refusal comes at once from LoadScene, and the frame after it shows that no load was left
    // waiting.
    EXPECT_FALSE(t.world.LoadScene("Nowhere"));
    t.Frames(1);
    EXPECT_EQ(t.world.activeSceneName(), "MainMenu");
    EXPECT_TRUE(log.Contains("Nowhere"));
}

TEST(TimeTest, ScaleIsClampedAndFrameTimeBounded) {
    Time time;
    time.SetTimeScale(1000);
    EXPECT_EQ(time.timeScale(), Time::kMaxTimeScale);
    time.SetTimeScale(-3);
    EXPECT_EQ(time.timeScale(), 0.0f);
    time.SetTimeScale(1);
    EXPECT_EQ(time.Advance(5.0f), 5);  // a stalled frame counts as 0.1 s: 5 steps
    EXPECT_FLOAT_EQ(time.unscaledDeltaTime(), Time::kMaxFrameTime);
    time.SetTimeScale(Time::kMaxTimeScale);
    // Top speed asks for more steps than one frame may run, so the count stops at the limit.
    // deltaTime then covers only the steps that ran, and the surplus is not reported as time
    // passed.
    EXPECT_EQ(time.Advance(0.1f), Time::kMaxStepsPerFrame);
    EXPECT_NEAR(time.deltaTime(), Time::kMaxStepsPerFrame * Time::kFixedStep, 1e-3);
}

TEST(TimeTest, FixedStepsFollowScaledTimeExactly) {
    Time time;
    time.SetTimeScale(3);
    int steps = 0;
    // Each frame adds 0.05 s of scaled time, which is 2.5 steps, so the half step must carry over:
    // 2 and 3 in turn, about 1500 in all. Dropping the remainder would give only 1200. The
    // tolerance of 1 covers float rounding.
    for (int i = 0; i < 600; ++i) steps += time.Advance(1.0f / 60.0f);
    EXPECT_NEAR(steps, 10 * 3 / 0.02, 1);  // 10 s at scale 3
}

namespace {
struct PassCounter : WorldSystem {
    int renders = 0, presents = 0, ends = 0;
    void Render(World&) override { ++renders; }
    void Present(World&) override { ++presents; }
    void EndOfFrame(World&) override { ++ends; }
};
} // namespace

TEST_F(WorldTest, RedrawDrawsAndPresentsWithoutRunningTheGame) {
    auto& passes = t.world.AddSystem<PassCounter>();
    auto& r = t.world.CreateObject("o").AddComponent<Recorder>();
    t.Frames(1);
    const float time = t.world.time().unscaledTime();
    // Three redraws after one frame: renders go from 1 to 4, while presents are 3 because the
    // frame run by Frames presents nothing here. Updates, frame count and clock stay where the
    // frame left them, and EndOfFrame is not called again.
    for (int i = 0; i < 3; ++i) t.world.Redraw();
    EXPECT_EQ(r.updates, 1);
    EXPECT_EQ(t.world.time().frameCount(), 1);
    EXPECT_EQ(t.world.time().unscaledTime(), time);
    EXPECT_EQ(passes.renders, 4);
    EXPECT_EQ(passes.presents, 3);
    EXPECT_EQ(passes.ends, 1);
}
