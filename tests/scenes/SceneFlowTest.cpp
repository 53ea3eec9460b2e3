/*
 * Runs the components that change scenes, quit or start the game in a small world of three scenes,
 * and checks which scene is active, which objects outlived the change and what was logged. The
 * fixture loads the menu, whose LevelManager persists through later loads and watches the Escape
 * key. LoadScene and the components built on it take effect in a following frame, so tests step
 * the world before they look. Waiting times run on scaled time. The random manager and the ready
 * button have tests without the fixture, since they need no menu.
 */
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "scenes/LevelManager.h"
#include "scenes/LoadLevel.h"
#include "scenes/QuitApplication.h"
#include "scenes/RandomLevelManager.h"
#include "scenes/ReadyButton.h"
#include "scenes/RestartLevel.h"
#include "scenes/WaitAndLoadLevel.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bulwark;
using namespace bulwark::engine;
using bulwark::test::TestWorld;

namespace {

// Counts how often each scene was built, so a test sees reloads and survivors.
struct Marker : Component {
    int frames = 0;
    void Update() override { ++frames; }
};

constexpr const char* kPanelName = "EscapePanel";

// The Marker makes the panel findable by type, and the name tells it from other objects that carry
// one; PanelCount relies on both.
Prefab EscapePanel() {
    return {kPanelName, [](GameObject& o) { o.AddComponent<Marker>(); }};
}

// A menu with the persistent manager and two game scenes, as the game lays them out.
class SceneFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.world.RegisterScene("MainMenu", [this](World& w) {
            // Counting the builds gives each manager copy a different last level: the first lists
            // "Build1", the next "Build2". A test can then tell whose settings are in force.
            ++menuBuilds;
            auto& m = w.CreateObject("LevelManager").AddComponent<LevelManager>();
            m.availableGameLevels = {"Game", "Other"};
            m.escapeCanvasPrefab = EscapePanel();
            m.availableGameLevels.push_back("Build" + std::to_string(menuBuilds));
            w.CreateObject("MenuScenery");
        });
        t.world.RegisterScene("Game", [](World& w) { w.CreateObject("GameScenery"); });
        t.world.RegisterScene("Other", [](World& w) { w.CreateObject("OtherScenery"); });
        // The capture of this fixture in the menu's builder stays valid because the world is a
        // member of the same fixture.
        ASSERT_TRUE(t.world.LoadSceneNow("MainMenu"));
        // One frame lets the new scene's components start before a test uses them.
        t.Frames(1);
    }
    int PanelCount() const {
        int n = 0;
        std::vector<Marker*> all;
        t.world.FindObjectsOfType(all, true);
        // The comparison adds 1 for a Marker on a panel and 0 for one on another object.
        for (auto* m : all) n += m->gameObject().name() == kPanelName;
        return n;
    }
    void HoldEscape(int frames) {
        for (int i = 0; i < frames; ++i) {
            // The key is pressed anew in each frame, after BeginFrame and before the world steps,
            // so the components see it as held throughout.
            t.world.input().BeginFrame();
            t.world.input().PressKey(Key::Escape);
            t.world.Frame(t.frameTime);
        }
    }
    void ReleaseEscape() {
        // The frame after the release lets the manager see the key up. Without it the next
        // HoldEscape could pass for the same hold.
        t.world.input().ReleaseKey(Key::Escape);
        t.Frames(1);
    }

    TestWorld t;
    int menuBuilds = 0;
};

TEST_F(SceneFlowTest, ManagerSurvivesLoadsAndTheFirstCopyWins) {
    LevelManager* first = t.world.Instance<LevelManager>();
    ASSERT_NE(first, nullptr);
    // A copy is needed here: the manager stays alive, so comparing it with itself later would
    // prove nothing.
    const std::vector<SceneObject> firstLevels = first->availableGameLevels;
    // "MainMenu" twice in a row also covers loading the scene that is already active.
    for (const char* scene : {"Game", "MainMenu", "MainMenu", "Other"}) {
        t.world.LoadScene(scene);
        // Elsewhere one frame is enough for a load; the second leaves room for the extra manager
        // to be destroyed.
        t.Frames(2);
        std::vector<LevelManager*> all;
        t.world.FindObjectsOfType(all, true);
        ASSERT_EQ(all.size(), 1u) << "after loading " << scene;
        EXPECT_EQ(all[0], first);
        EXPECT_EQ(t.world.Instance<LevelManager>(), first);
    }
    // One build in SetUp and two in the loop, so two later managers were made and gave way to the
    // first.
    EXPECT_EQ(menuBuilds, 3);
    EXPECT_EQ(first->availableGameLevels, firstLevels) << "the later copies' settings are not taken";
    EXPECT_NE(t.world.Find("OtherScenery"), nullptr);
    EXPECT_EQ(t.world.Find("MenuScenery"), nullptr);
}

TEST_F(SceneFlowTest, LosingCopyTakesItsWholeObjectWithIt) {
    // Registering the name again replaces the menu's builder, while the manager from SetUp lives
    // on and makes the new one the loser.
    t.world.RegisterScene("MainMenu", [](World& w) {
        auto& o = w.CreateObject("LevelManager");
        o.AddComponent<LevelManager>();
        o.AddComponent<Marker>();
    });
    t.world.LoadScene("MainMenu");
    t.Frames(2);
    // The Marker shares an object with the losing manager, so a count of 0 shows that the object
    // went and not just the component.
    EXPECT_EQ(t.world.CountObjectsOfType<Marker>(true), 0);
    EXPECT_NE(t.world.Instance<LevelManager>(), nullptr);
}

TEST_F(SceneFlowTest, LoadLevelByIndexAndRejectsIndicesOutsideTheList) {
    LogCapture log;
    auto* m = t.world.Instance<LevelManager>();
    // The list holds three levels, so the valid indices are 0 to 2; 3 is the first one past the
    // end.
    for (int bad : {-1, 3, 1000}) {
        m->LoadLevel(bad);
        t.Frames(1);
        EXPECT_EQ(t.world.activeSceneName(), "MainMenu");
        EXPECT_TRUE(log.Contains("index " + std::to_string(bad))) << bad;
    }
    m->LoadLevel(2);  // "Build1" names no scene: the World reports it
    t.Frames(1);
    EXPECT_EQ(t.world.activeSceneName(), "MainMenu");
    EXPECT_TRUE(log.Contains("Build1"));
    m->LoadLevel(1);
    t.Frames(1);
    EXPECT_EQ(t.world.activeSceneName(), "Other");
}

TEST_F(SceneFlowTest, EscapeHeldInTheMenuShowsNothing) {
    HoldEscape(30);
    EXPECT_EQ(PanelCount(), 0);
}

TEST_F(SceneFlowTest, EscapeHeldInAGameShowsOnePanelPerHold) {
    t.world.LoadScene("Game");
    t.Frames(1);
    // A whole second or so of frames with the key down must count as a single press.
    HoldEscape(60);
    EXPECT_EQ(PanelCount(), 1) << "one panel however long the key is held";
    ReleaseEscape();
    HoldEscape(5);
    EXPECT_EQ(PanelCount(), 1) << "a second hold while the panel is up adds none";

    // The panel's own controls destroy it; the next hold brings a new one.
    GameObject* panel = t.world.Instance<LevelManager>()->escapeCanvasObject();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->transform().position(), Vec3(0, 0, 0));
    // Released before the panel is destroyed, so that the next hold is a new one and may open a
    // panel.
    ReleaseEscape();
    t.world.Destroy(*panel);
    t.Frames(1);
    EXPECT_EQ(PanelCount(), 0);
    HoldEscape(3);
    EXPECT_EQ(PanelCount(), 1);
}

TEST_F(SceneFlowTest, EscapePanelGoesWithItsSceneAndTheNextHoldShowsANewOne) {
    t.world.LoadScene("Game");
    t.Frames(1);
    HoldEscape(2);
    ASSERT_EQ(PanelCount(), 1);
    ReleaseEscape();
    t.world.LoadScene("Other");
    t.Frames(1);
    EXPECT_EQ(PanelCount(), 0);
    // The manager outlives the scene and the panel does not, so what the manager remembers must
    // read as null once the panel is gone.
    EXPECT_EQ(t.world.Instance<LevelManager>()->escapeCanvasObject(), nullptr);
    HoldEscape(2);
    EXPECT_EQ(PanelCount(), 1);
    // Back in the menu, a held key does nothing, and the game's panel went with the game.
    ReleaseEscape();
    t.world.LoadScene("MainMenu");
    t.Frames(1);
    HoldEscape(10);
    EXPECT_EQ(PanelCount(), 0);
}

TEST_F(SceneFlowTest, MissingEscapeTemplateWarnsOnce) {
    LogCapture log;
    t.world.Instance<LevelManager>()->escapeCanvasPrefab = {};
    t.world.LoadScene("Game");
    t.Frames(1);
    // The key is down for 20 frames, yet the warning must come once and not in every frame.
    HoldEscape(20);
    EXPECT_EQ(log.Count("no escape panel template"), 1);
}

// Delayed loads and quits count scaled time, and a scene change drops them.
TEST_F(SceneFlowTest, DelayedLoadWaitsInScaledTime) {
    auto& loader = t.world.CreateObject("Loader").AddComponent<LoadLevel>();
    t.world.time().SetTimeScale(0);
    loader.WaitAndLoadLevel("Game");
    t.RunFor(3.0f);
    EXPECT_EQ(t.world.activeSceneName(), "MainMenu") << "frozen time holds the load back";
    t.world.time().SetTimeScale(2);
    // At scale 2 this is 0.8 s of scaled time, short of the 1 s wait. The next 0.15 s bring it to
    // 1.1 s.
    t.RunFor(0.4f);
    EXPECT_EQ(t.world.activeSceneName(), "MainMenu");
    t.RunFor(0.15f);
    EXPECT_EQ(t.world.activeSceneName(), "Game") << "1 s of scaled time is 0.5 s at scale 2";
}

TEST_F(SceneFlowTest, DelayedExitWaitsHalfASecondOfScaledTime) {
    auto& loader = t.world.CreateObject("Loader").AddComponent<LoadLevel>();
    t.world.time().SetTimeScale(0);
    loader.WaitAndExitApp();
    t.RunFor(2.0f);
    EXPECT_FALSE(t.world.quitRequested());
    t.world.time().SetTimeScale(1);
    // Time that passed at scale 0 counts for nothing: the wait stands at 0.45 s here and at 0.55 s
    // after the next run.
    t.RunFor(0.45f);
    EXPECT_FALSE(t.world.quitRequested());
    t.RunFor(0.1f);
    EXPECT_TRUE(t.world.quitRequested());
    EXPECT_EQ(t.world.exitCode(), 0);
}

TEST_F(SceneFlowTest, SceneChangeDropsPendingLoadsAndQuits) {
    auto& loader = t.world.CreateObject("Loader").AddComponent<LoadLevel>();
    // Each delayed load aims at "Other" while the test goes to "Game", so a load that survived the
    // change would show in the active scene's name.
    loader.WaitAndLoadLevel("Other");
    loader.WaitAndExitApp();
    auto& splash = t.world.CreateObject("Splash").AddComponent<WaitAndLoadLevel>();
    splash.levelToLoad = "Other";
    t.world.LoadScene("Game");
    t.Frames(1);
    // Longer than the 1 s load, the 0.5 s exit and the splash's wait of about 1.5 s, so anything
    // still pending would have fired.
    t.RunFor(3.0f);
    EXPECT_EQ(t.world.activeSceneName(), "Game");
    EXPECT_FALSE(t.world.quitRequested());
}

TEST_F(SceneFlowTest, ImmediateTargetsLoadQuitAndRestart) {
    auto& o = t.world.CreateObject("Buttons");
    auto& loader = o.AddComponent<LoadLevel>();
    loader.LoadLevelNow("Game");
    t.Frames(1);
    EXPECT_EQ(t.world.activeSceneName(), "Game");

    // Restart builds the scene anew: the old scenery goes, a fresh one comes.
    GameObject* before = t.world.Find("GameScenery");
    // The Ref turns empty when its object is destroyed. A search by name could not tell the old
    // scenery from the new, and the plain pointer must not be used after the restart.
    Ref<GameObject> oldScenery(before);
    t.world.CreateObject("Restarter").AddComponent<RestartLevel>().RestartNow();
    t.Frames(1);
    EXPECT_EQ(t.world.activeSceneName(), "Game");
    EXPECT_FALSE(oldScenery);
    EXPECT_NE(t.world.Find("GameScenery"), nullptr);
    EXPECT_NE(t.world.Instance<LevelManager>(), nullptr) << "persistent objects outlive a restart";

    LogCapture log;
    t.world.CreateObject("Bad").AddComponent<LoadLevel>().LoadLevelNow("Nowhere");
    t.Frames(1);
    EXPECT_EQ(t.world.activeSceneName(), "Game");
    EXPECT_TRUE(log.Contains("Nowhere"));

    // The quit is requested within the call, so no frame is needed before the checks.
    t.world.CreateObject("Quit").AddComponent<QuitApplication>().QuitApp();
    EXPECT_TRUE(t.world.quitRequested());
    EXPECT_EQ(t.world.exitCode(), 0);
}

TEST_F(SceneFlowTest, WaitAndLoadLevelLoadsAfterItsWaitingTime) {
    auto& splash = t.world.CreateObject("Splash").AddComponent<WaitAndLoadLevel>();
    splash.levelToLoad = "Other";
    // Together the two runs put the default wait between 1.4 s and 1.55 s.
    t.RunFor(1.4f);
    EXPECT_EQ(t.world.activeSceneName(), "MainMenu");
    t.RunFor(0.15f);
    EXPECT_EQ(t.world.activeSceneName(), "Other");
}

// Plays back a fixed list in place of random draws and notes the bounds of each integer draw.
// Every integer draw takes one value from the front, so the list must hold at least as many values
// as the test draws. Values are returned as they are, without a check against the bounds.
struct ScriptedDraws : Random::Source {
    std::vector<int> draws;
    std::vector<std::pair<int, int>> asked;
    int Range(int min, int max) override {
        asked.push_back({min, max});
        int v = draws.front();
        draws.erase(draws.begin());
        return v;
    }
    float Range(float min, float) override { return min; }
};

TEST(RandomLevelManagerTest, FirstLiveManagerKeepsTheSlotUntilItsSceneGoes) {
    TestWorld t;
    t.world.RegisterScene("A", [](World& w) {
        w.CreateObject("first").AddComponent<RandomLevelManager>().availableScenes = {"A", "B", "C"};
        w.CreateObject("second").AddComponent<RandomLevelManager>();
    });
    t.world.RegisterScene("B", [](World& w) { w.CreateObject("empty"); });
    ASSERT_TRUE(t.world.LoadSceneNow("A"));
    t.Frames(1);
    ASSERT_NE(t.world.Instance<RandomLevelManager>(), nullptr);
    EXPECT_EQ(t.world.Instance<RandomLevelManager>()->gameObject().name(), "first");
    // Unlike a second LevelManager, a second copy here keeps its object and simply does not get
    // the slot.
    EXPECT_NE(t.world.Find("second"), nullptr) << "the second copy is left alone";

    ScriptedDraws draws;
    // The first draw of 2 picks the last of the three scenes, "C". The second belongs to
    // LoadRandomScene.
    draws.draws = {2, 0};
    t.world.rules().SetSource(&draws);  // the level decides the game
    EXPECT_EQ(t.world.Instance<RandomLevelManager>()->GetRandomScene(), SceneObject("C"));
    t.world.Instance<RandomLevelManager>()->LoadRandomScene();  // draws 0: "A" again
    // The script is a local that dies before the world does, so the world must let go of it first.
    t.world.rules().SetSource(nullptr);
    ASSERT_EQ(draws.asked.size(), 2u);
    // The upper bound is the number of scenes and is not itself drawn, as the indices end at 2.
    EXPECT_EQ(draws.asked[0], std::make_pair(0, 3));

    t.Frames(1);
    t.world.LoadScene("B");
    t.Frames(1);
    EXPECT_EQ(t.world.Instance<RandomLevelManager>(), nullptr);
}

TEST(RandomLevelManagerTest, EmptyListPicksNothingAndSaysSo) {
    TestWorld t;
    t.world.RegisterScene("A", [](World& w) { w.CreateObject("picker").AddComponent<RandomLevelManager>(); });
    ASSERT_TRUE(t.world.LoadSceneNow("A"));
    t.Frames(1);
    LogCapture log;
    // With nothing to choose from the result is a default SceneObject, and the load that follows
    // leaves the active scene alone.
    EXPECT_EQ(t.world.Instance<RandomLevelManager>()->GetRandomScene(), SceneObject());
    t.world.Instance<RandomLevelManager>()->LoadRandomScene();
    t.Frames(1);
    EXPECT_EQ(t.world.activeSceneName(), "A");
    EXPECT_TRUE(log.Contains("availableScenes is empty"));
    EXPECT_TRUE(log.Contains("picker"));
}

TEST(ReadyButtonTest, StartsTheFrozenGameOnceAndHidesItself) {
    TestWorld t;
    auto& button = t.world.CreateObject("Ready").AddComponent<ReadyButton>();
    t.world.time().SetTimeScale(0);
    button.SetReady();
    EXPECT_EQ(t.world.time().timeScale(), 1.0f);
    EXPECT_TRUE(button.readyWasSet);
    EXPECT_FALSE(button.gameObject().activeSelf());

    // A scale other than 1 and an object switched on by hand would both reveal a second press that
    // ran the start again.
    t.world.time().SetTimeScale(3);
    button.gameObject().SetActive(true);
    button.SetReady();
    EXPECT_EQ(t.world.time().timeScale(), 3.0f) << "a second press changes nothing";
    EXPECT_TRUE(button.gameObject().activeSelf());
}

} // namespace
