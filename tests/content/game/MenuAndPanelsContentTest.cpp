// The menu and the game's panels as a player meets them: taps go through the UI
// system's real pointer routing, as the window would deliver them.
#include "content/menu/MainMenuScene.h"
#include "content/game/Panels.h"
#include "content/ui/Widgets.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "game/GameStateManager.h"
#include "game/NewHighscoreText.h"
#include "game/ScoreManager.h"
#include "game/TimeManager.h"
#include "scenes/LevelManager.h"
#include "scenes/MenuPanelFlyIn.h"
#include "scenes/ReadyButton.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

using namespace bulwark;
using namespace bulwark::engine;
using bulwark::test::TestWorld;

namespace {

// Each test drives a whole TestWorld: the real main menu, a small game scene holding only two
// managers and the panels, and the UI system between them. The helpers build on each other:
// StartInMenu loads the menu, PlayFromMenu taps its way from there into the game, and Tap and
// HoldEscape feed input frame by frame. Tests then read the result from the active scene, the time
// scale, the widgets or the preferences.
class MenuAndPanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.world.AddSystem<UISystem>();
        t.world.RegisterScene("MainMenu", content::BuildMainMenu);
        // A stand-in game scene: a time manager as the real one has, then the panels.
        t.world.RegisterScene("Game", [this](World& w) {
            w.CreateObject("TimeManager").AddComponent<TimeManager>();
            w.CreateObject("GameStateManager").AddComponent<GameStateManager>();
            // The lambda reaches options through this, so they are read whenever the scene is
            // built. A test that changes them must do so before it loads "Game".
            content::AddGamePanels(w, options);
        });
    }
    PreferenceStore& Store() { return t.world.prefs(); }

    // Taps the centre of an active widget: press in one frame, release in the next.
    void Tap(const char* name) { ASSERT_TRUE(t.TapWidget(name)) << "no widget " << name; }
    void HoldEscape(int frames) {
        for (int i = 0; i < frames; ++i) {
            t.world.input().BeginFrame();
            t.world.input().PressKey(Key::Escape);
            t.world.Frame(t.frameTime);
        }
        // Released after the last frame, with no frame of its own, so the next frame run is the
        // first to see the key up and a later hold counts as a new press.
        t.world.input().ReleaseKey(Key::Escape);
    }
    void StartInMenu() {
        Store().SetInt("FirstSignIn", 0);  // a returning player: no sign-in card over the menu
        ASSERT_TRUE(t.world.LoadSceneNow("MainMenu"));
        // A tap aims at a widget's centre, which needs the layout made by the first frames.
        t.Frames(2);
    }
    void PlayFromMenu() {
        StartInMenu();
        Tap("PlayButton");
        // Tap has already run the release frame; this one leaves room for the scene change the
        // button asked for.
        t.Frames(1);
        ASSERT_EQ(t.world.activeSceneName(), "Game");
    }

    TestWorld t;
    content::GamePanelOptions options;
};

TEST_F(MenuAndPanelsTest, PlayLoadsTheGameAndQuitEndsWithStatusZero) {
    PlayFromMenu();
    t.world.LoadScene("MainMenu");
    t.Frames(2);
    Tap("QuitButton");
    EXPECT_TRUE(t.world.quitRequested());
    EXPECT_EQ(t.world.exitCode(), 0);
}

TEST_F(MenuAndPanelsTest, MenuShowsTheStoredBest) {
    // Stored before the menu loads, so the label finds it when the scene comes up.
    Store().SetInt(ScoreManager::kHighscoreKey, 4321);
    StartInMenu();
    EXPECT_EQ(t.world.Find("HighscoreValue")->GetComponent<UIText>()->text(), "4321");
}

TEST_F(MenuAndPanelsTest, EscapePanelContinuesAndLeadsBackToTheMenuOrOut) {
    PlayFromMenu();
    LevelManager* manager = t.world.Instance<LevelManager>();
    ASSERT_NE(manager, nullptr);
    // An even count on purpose of the check: a panel that toggled on every held frame would open
    // on the first, shut on the second and be shut after the thirtieth.
    HoldEscape(30);
    ASSERT_NE(t.world.Find("EscapePanel"), nullptr);
    Tap("ContinueButton");
    t.Frames(1);
    EXPECT_EQ(t.world.Find("EscapePanel"), nullptr);

    HoldEscape(2);
    Tap("EscapeMenuButton");
    t.Frames(1);
    EXPECT_EQ(t.world.activeSceneName(), "MainMenu");
    // A game scene can hold time at 0, as StartFlows shows; that must not follow the player into
    // the menu.
    EXPECT_EQ(t.world.time().timeScale(), 1.0f);
    EXPECT_EQ(t.world.Instance<LevelManager>(), manager) << "the first manager is still the one";
    HoldEscape(10);
    EXPECT_EQ(t.world.Find("EscapePanel"), nullptr) << "never in the menu";

    Tap("PlayButton");
    t.Frames(1);
    HoldEscape(2);
    Tap("EscapeQuitButton");
    EXPECT_TRUE(t.world.quitRequested());
}

TEST_F(MenuAndPanelsTest, ScorePanelSlidesInAtGameOverWithTheNewBest) {
    // The game below ends on 80, which beats this 50, so both the final and the best score must
    // read 80.
    Store().SetInt(ScoreManager::kHighscoreKey, 50);
    PlayFromMenu();
    GameObject* panel = t.world.FindWithTag("ScorePanel");
    ASSERT_NE(panel, nullptr);
    auto* rect = panel->GetComponent<RectTransform>();
    t.Frames(1);
    EXPECT_FLOAT_EQ(rect->anchoredPosition().y, 1920) << "waits one screen above";

    t.world.Instance<ScoreManager>()->IncreaseScore(80);
    // Walks through the end of a turn to reach game over. The next test jumps straight to
    // GameOver.
    t.world.Instance<GameStateManager>()->SetGameState(GameStateManager::GameState::WaitingForBallsToEscape);
    t.world.Instance<GameStateManager>()->SetGameState(GameStateManager::GameState::SpawnEnemies);
    t.world.Instance<GameStateManager>()->SetGameState(GameStateManager::GameState::GameOver);
    // The two runs bracket the slide: still more than one unit away at 0.3 s, exactly at rest by
    // 0.75 s. No touch has been given since the scene loaded, so the panel must arrive without
    // one.
    t.RunFor(0.3f);
    EXPECT_GT(rect->anchoredPosition().y, 1.0f);
    t.RunFor(0.45f);
    EXPECT_EQ(rect->anchoredPosition(), Vec2(0, 0)) << "fully in after 1/speed seconds";
    EXPECT_EQ(t.world.Find("FinalScore")->GetComponent<UIText>()->text(), "80");
    EXPECT_EQ(t.world.Find("BestScore")->GetComponent<UIText>()->text(), "80");
    EXPECT_TRUE(t.world.Find("NewHighscoreLabel")->GetComponent<NewHighscoreText>()->IsShown());

    Tap("RestartButton");
    t.Frames(1);
    EXPECT_EQ(t.world.activeSceneName(), "Game");
    // The restart built the scene anew, so the panel is looked up again; the earlier panel and
    // rect belong to the scene that was replaced.
    GameObject* fresh = t.world.FindWithTag("ScorePanel");
    ASSERT_NE(fresh, nullptr);
    t.Frames(1);
    EXPECT_FLOAT_EQ(fresh->GetComponent<RectTransform>()->anchoredPosition().y, 1920) << "a new game, panel hidden";
}

TEST_F(MenuAndPanelsTest, ScorePanelMenuButtonReturnsToTheMenu) {
    PlayFromMenu();
    t.world.Instance<GameStateManager>()->SetGameState(GameStateManager::GameState::GameOver);
    // Longer than the 0.75 s in which the test above sees the slide finish, so the button is in
    // its final place when tapped.
    t.RunFor(1);
    EXPECT_FALSE(t.world.Find("NewHighscoreLabel")->GetComponent<NewHighscoreText>()->IsShown())
        << "no points, no new best";
    Tap("ScoreMenuButton");
    t.Frames(1);
    EXPECT_EQ(t.world.activeSceneName(), "MainMenu");
}

TEST_F(MenuAndPanelsTest, UpdateNoticeOpensOnceAndItsButtonClosesIt) {
    StartInMenu();
    GameObject* notice = t.world.Find("UpdateNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->transform().localScale().x, 0.0f) << "hidden and out of reach of taps";
    // Long enough for the notice both to open and to finish growing: the flag and the full scale
    // are checked together.
    t.RunFor(5.2f);
    EXPECT_TRUE(notice->GetComponent<Animator>()->GetBool("isOpen"));
    EXPECT_EQ(notice->transform().localScale().x, 1.0f);
    // The fallback is 0, so reading 1 shows that the key was really written.
    EXPECT_EQ(Store().GetInt("Update_Topic", 0), 1);
    Tap("UpdateNoticeCloseButton");
    // Closing takes time too: the scale has to get back to 0, or the notice could still catch the
    // tap meant for the play button.
    t.RunFor(0.3f);
    EXPECT_FALSE(notice->GetComponent<Animator>()->GetBool("isOpen"));
    EXPECT_EQ(notice->transform().localScale().x, 0.0f);
    Tap("PlayButton");  // reachable again
    t.Frames(1);
    EXPECT_EQ(t.world.activeSceneName(), "Game");
}

TEST_F(MenuAndPanelsTest, StartFlows) {
    // First touch (default): the scene's TimeManager thaws the frozen field.
    PlayFromMenu();
    t.Frames(1);
    EXPECT_EQ(t.world.time().timeScale(), 0.0f);
    EXPECT_EQ(t.world.Find("ReadyButton"), nullptr);

    // Ready button: only the button thaws it, once.
    options.start = content::StartFlow::ReadyButton;
    // Loading the scene that is already active builds it again, this time with the ready button.
    t.world.LoadScene("Game");
    t.Frames(2);
    EXPECT_EQ(t.world.time().timeScale(), 0.0f);
    Input& in = t.world.input();
    in.BeginFrame();
    in.PressKey(Key::Space);  // any other input does nothing
    t.world.Frame(t.frameTime);
    in.ReleaseKey(Key::Space);
    // A full second of frames after the key shows that neither the key nor mere waiting starts the
    // game.
    t.RunFor(1);
    EXPECT_EQ(t.world.time().timeScale(), 0.0f);
    Tap("ReadyButton");
    // No extra frame is run: the release frame inside Tap must both thaw time and hide the button.
    EXPECT_EQ(t.world.time().timeScale(), 1.0f);
    EXPECT_EQ(t.world.Find("ReadyButton"), nullptr) << "hidden once used";
}

} // namespace
