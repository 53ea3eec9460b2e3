/*
 * Checks that the end of the game brings the score panel in. SetGameState on the manager leads,
 * through the ScorePanelDue event, to the listener, which finds the panel by its tag and starts
 * its MenuPanelFlyIn. No frame follows the change to GameOver, so the tests read the movement's
 * settings as the call left them.
 */
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "game/GameStateManager.h"
#include "scenes/MenuPanelFlyIn.h"
#include "scenes/ScorePanelAtGameOver.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

using namespace bulwark;
using namespace bulwark::engine;
using bulwark::test::TestWorld;
using State = GameStateManager::GameState;
using Position = MenuPanelFlyIn::Position;

namespace {

// The listener is built before the manager, as a scene may order them.
struct EndOfGame {
    TestWorld t;
    GameObject* listener = nullptr;
    GameObject* panel = nullptr;
    // Stays null when the panel is built without the component, so the test for that case must not
    // touch it.
    MenuPanelFlyIn* fly = nullptr;
    GameStateManager* gsm = nullptr;

    explicit EndOfGame(bool panelFlies) {
        World::BuildScope scope(t.world);
        listener = &t.world.CreateObject("Listener");
        listener->AddComponent<ScorePanelAtGameOver>();
        panel = &RectTransform::Create(t.world, "ScorePanel").gameObject();
        panel->SetTag("ScorePanel");
        if (panelFlies) {
            fly = &panel->AddComponent<MenuPanelFlyIn>();
            // Progress 1 with Up as the target parks the panel above its place. A started movement
            // then shows as progress back at 0.
            fly->positionT = 1;
            fly->targetPosition = Position::Up;
        }
        gsm = &t.world.CreateObject("GameStateManager").AddComponent<GameStateManager>();
        // Set directly, without SetGameState, so building the scene announces no change of state.
        gsm->currentGameState = State::ChooseDirection;
    }
};

} // namespace

TEST(ScorePanelAtGameOverTest, GameOverSlidesTheTaggedPanelInFromAbove) {
    EndOfGame s(true);
    s.t.Frames(1);
    s.gsm->SetGameState(State::SpawnEnemies);
    EXPECT_EQ(s.fly->positionT, 1) << "only the end of the game moves it";
    s.gsm->SetGameState(State::GameOver);
    EXPECT_EQ(s.fly->startPosition, Position::Up);
    EXPECT_EQ(s.fly->targetPosition, Position::Center);
    EXPECT_EQ(s.fly->positionT, 0);
}

TEST(ScorePanelAtGameOverTest, APanelThatCannotFlyAndAListenerThatIsGoneChangeNothing) {
    // With no component to start, the state must still reach GameOver.
    EndOfGame still(false);
    still.t.Frames(1);
    still.gsm->SetGameState(State::GameOver);
    EXPECT_EQ(still.gsm->currentGameState, State::GameOver);

    EndOfGame gone(true);
    gone.t.Frames(1);
    gone.t.world.Destroy(*gone.listener);
    // The frame lets the destruction take place, after which the listener's subscription must be
    // gone as well.
    gone.t.Frames(1);
    EXPECT_EQ(gone.t.world.events().ListenerCount<ScorePanelDue>(), 0u);
    gone.gsm->SetGameState(State::GameOver);
    EXPECT_EQ(gone.fly->positionT, 1);
}
