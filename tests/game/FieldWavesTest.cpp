/*
 * Checks how a wave advances and enters: the timing of the spawn phase, the steps towards the
 * centre, the end of the game in the save zone, pickups, the stored bonus, the development keys
 * and the merged collision shape. Entering SpawnEnemies raises enemyLives and starts the advance,
 * with a vertical step at once and a horizontal one at 1.1 s. Tests of single rules skip the phase
 * and call FillBorderWithSomeObjects or MoveBricksCloser directly, which use the enemyLives
 * already set.
 */
#include "engine/PreferenceStore.h"
#include "tests/game/GameScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace bulwark;
using bulwark::test::GameScene;
using State = GameStateManager::GameState;

namespace {

// Runs the world's frame by hand so that the key goes down after the input frame has begun and is
// released after the update. The game therefore sees it held for exactly one frame.
void PressKeyForOneFrame(GameScene& s, engine::Key key) {
    auto& w = s.t.world;
    w.input().BeginFrame();
    w.input().PressKey(key);
    w.Frame(s.t.frameTime);
    w.input().ReleaseKey(key);
}

} // namespace

TEST(FieldWavesTest, SpawnPhaseTimeline) {
    GameScene s;
    s.t.RunFor(1.1f);  // the first blocks have slid in
    s.gsm->SetGameState(State::SpawnEnemies);
    EXPECT_EQ(s.field->enemyLives, 2);
    EXPECT_EQ(s.At(0, 10), nullptr) << "vertical step at once";
    EXPECT_NE(s.At(0, 9), nullptr);
    EXPECT_NE(s.At(-7, 0), nullptr);
    // The waits add up from the start of the phase: 1.0, 1.2, 1.8 and 2.1 s. They bracket the
    // horizontal step between the first two and the new wave between the last two.
    s.t.RunFor(1.0f);
    EXPECT_NE(s.At(-7, 0), nullptr) << "no horizontal step before 1.1 s";
    s.t.RunFor(0.2f);
    EXPECT_EQ(s.At(-7, 0), nullptr);
    EXPECT_NE(s.At(-6, 0), nullptr);
    s.t.RunFor(0.6f);  // 1.8 s
    EXPECT_EQ(s.gsm->currentGameState, State::SpawnEnemies);
    EXPECT_EQ(s.CountWithHealth(2), 0);
    s.t.RunFor(0.3f);  // 2.1 s
    EXPECT_EQ(s.gsm->currentGameState, State::ChooseDirection);
    // Blocks take their health from enemyLives, which is now 2, so this counts the new wave alone.
    // The first blocks all have health 1.
    EXPECT_EQ(s.CountWithHealth(2), 20);
    EXPECT_EQ(s.CountPickups(), 1);
    // New blocks stand on border cells and slide in from their outer points.
    for (auto& r : s.field->allBricks) {
        auto* b = r->GetComponent<EnemyBlock>();
        // Pickups have no EnemyBlock, hence the null check. The starting health tells which wave a
        // block came with.
        if (b && b->maxHealth == 2) {
            EXPECT_EQ(b->health, 2);
        }
    }
}

TEST(FieldWavesTest, AnObjectInTheSaveZoneAfterTheAdvanceEndsTheGameAt2Point5Seconds) {
    for (bool pickup : {false, true}) {
        SCOPED_TRACE(pickup ? "pickup" : "block");
        GameScene s;
        s.ClearField();
        // The vertical step takes y from 3 to 2, which is just inside the save zone, so a single
        // advance is enough.
        if (pickup) s.field->SpawnBonusBallOnField(0, 3);
        else s.field->SpawnEnemyOnPosition(0, 3);
        s.gsm->SetGameState(State::SpawnEnemies);
        s.t.RunFor(2.4f);
        // Without an object in the save zone the phase would have ended at about 2.1 s. Here it
        // holds on until 2.5 s.
        EXPECT_EQ(s.gsm->currentGameState, State::SpawnEnemies);
        s.t.RunFor(0.2f);
        EXPECT_EQ(s.gsm->currentGameState, State::GameOver);
        EXPECT_EQ(s.CountWithHealth(2), 0) << "no wave enters";
    }
}

TEST(FieldWavesTest, WhichWavesBringAPickup) {
    struct Case {
        int enemyLives;
        int pickups;
    };
    // In this table each wave up to 4 brings a pickup, and after that every third one does: 7, 10
    // and 13.
    const Case cases[] = {{2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 0}, {7, 1}, {8, 0}, {9, 0}, {10, 1}, {13, 1}};
    for (const auto& c : cases) {
        GameScene s;
        s.ClearField();
        s.field->enemyLives = c.enemyLives;
        s.field->FillBorderWithSomeObjects();
        // A pickup comes on top of the 20 blocks and does not take the place of one.
        EXPECT_EQ(s.CountWithHealth(c.enemyLives), 20) << "enemyLives " << c.enemyLives;
        EXPECT_EQ(s.CountPickups(), c.pickups) << "enemyLives " << c.enemyLives;
        for (auto& r : s.field->allBricks) {
            const engine::Vec3 p = r->transform().position();
            // Exact comparison works because no frame has run: the objects still stand on their
            // outer points, which have whole coordinates.
            EXPECT_TRUE(std::abs(p.x) == 8 || std::abs(p.y) == 11) << "enters from its outer point " << p.x << ", " << p.y;
        }
    }
}

TEST(FieldWavesTest, WaveLimitsAndAFullBorder) {
    GameScene s;  // the border is full
    s.field->enemyLives = 2;
    // The 68 blocks from the start occupy every border cell, so there is no room for a pickup
    // either.
    s.field->FillBorderWithSomeObjects();
    EXPECT_EQ(s.field->allBricks.size(), 68u) << "a full border gets nothing";

    GameScene e;
    e.ClearField();
    e.field->maxNewObjectsInWave = 0;
    e.field->enemyLives = 2;
    e.field->FillBorderWithSomeObjects();
    EXPECT_EQ(e.CountWithHealth(2), 0);
    EXPECT_EQ(e.CountPickups(), 1) << "a wave without blocks may still bring a pickup";
}

TEST(FieldWavesTest, SpawnPhasesRaisingLivesAboveThreeClearTheStoredBonus) {
    GameScene s;
    s.AddFortress();
    auto& store = s.t.world.prefs();
    const int want[] = {1, 1, 0, 0};  // the stored bonus after phases raising enemyLives to 2, 3, 4, 5
    for (int w : want) {
        // Stored anew on each pass, so that every phase is judged by itself and not by what an
        // earlier one cleared.
        store.SetInt(Player_Fortress::kBallBonusKey, 1);
        // Emptying the field keeps earlier blocks from advancing into the save zone and ending the
        // game before the last pass.
        s.ClearField();
        s.gsm->SetGameState(State::SpawnEnemies);
        // The default of -1 tells a bonus stored as 0 from a key that is absent. The value is read
        // before any frame runs, so the clearing has to happen on entering the phase.
        EXPECT_EQ(store.GetInt(Player_Fortress::kBallBonusKey, -1), w) << "enemyLives " << s.field->enemyLives;
        // Lets the phase finish, so that the next pass enters SpawnEnemies afresh and raises
        // enemyLives again.
        s.t.RunFor(2.1f);
    }
}

TEST(FieldWavesTest, AdvanceMovesLinesAsAWholeAndTheLowerOrLeftObjectWinsTheCentre) {
    GameScene s;
    s.ClearField();
    auto* c5 = s.field->SpawnEnemyOnPosition(3, 5);
    auto* c6 = s.field->SpawnEnemyOnPosition(3, 6);
    auto* c7 = s.field->SpawnEnemyOnPosition(3, 7);
    auto* below = s.field->SpawnEnemyOnPosition(0, -1);
    auto* above = s.field->SpawnEnemyOnPosition(0, 1);
    auto* left = s.field->SpawnEnemyOnPosition(-1, 6);
    auto* right = s.field->SpawnEnemyOnPosition(1, 6);
    auto* follower = s.field->SpawnEnemyOnPosition(5, 0);
    auto* blocker = s.field->SpawnEnemyOnPosition(4, 0);
    // The vertical step happens inside this call. The column at x 3 moves down whole, which needs
    // the cell nearest the centre to be freed first. Of the pair around (0, 0), the lower object
    // gets the cell and the upper one stays at (0, 1).
    s.field->MoveBricksCloser();
    EXPECT_EQ(s.At(3, 4), c5);
    EXPECT_EQ(s.At(3, 5), c6);
    EXPECT_EQ(s.At(3, 6), c7);
    EXPECT_EQ(s.At(0, 0), below);
    EXPECT_EQ(s.At(0, 1), above) << "the upper one stays";
    EXPECT_EQ(s.At(-1, 5), left);
    EXPECT_EQ(s.At(1, 5), right);
    // By now the horizontal step has run too. Both (-1, 5) and (1, 5) border on (0, 5), and the
    // left one takes it. The objects at y 0 had no vertical step to make and move only now.
    s.t.RunFor(1.2f);
    EXPECT_EQ(s.At(0, 5), left) << "the left one takes the centre column";
    EXPECT_EQ(s.At(1, 5), right);
    EXPECT_EQ(s.At(3, 0), blocker);
    EXPECT_EQ(s.At(4, 0), follower) << "moves into the freed cell, as a line";
    // This block made both steps of the advance, from (3, 5) down to (3, 4) and then left to (2,
    // 4).
    EXPECT_EQ(s.At(2, 4), c5);
}

TEST(FieldWavesTest, AdvancesNeededToReachTheSaveZone) {
    struct Case {
        int x, y, advances, wantX, wantY;
    };
    // An advance moves an object one cell on each axis until that coordinate is 0. From the corner
    // (7, 10), seven advances give x 0 and y 3, still outside the save zone, and the eighth brings
    // y to 2.
    const Case cases[] = {{0, 10, 8, 0, 2}, {7, 0, 5, 2, 0}, {7, 10, 7, 0, 3}, {7, 10, 8, 0, 2}};
    for (const auto& c : cases) {
        GameScene s;
        s.ClearField();
        auto* o = s.field->SpawnEnemyOnPosition(c.x, c.y);
        for (int i = 0; i < c.advances; ++i) {
            s.field->MoveBricksCloser();
            // Waits past the horizontal step at 1.1 s, so that each advance is complete before the
            // next begins.
            s.t.RunFor(1.2f);
        }
        EXPECT_EQ(s.At(c.wantX, c.wantY), o) << "(" << c.x << ", " << c.y << ") after " << c.advances;
    }
}

TEST(FieldWavesTest, DevelopmentKeysOnlyInDevelopmentRuns) {
    for (bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "development" : "player");
        GameScene s;
        engine::RunConfig config;
        config.developmentRun = dev;
        s.t.world.Configure(config);
        // The blocks from the start have health 1 as well, so they must go before the count below
        // can show what the key spawned.
        s.ClearField();
        PressKeyForOneFrame(s, engine::Key::Space);
        EXPECT_EQ(s.CountWithHealth(1), dev ? 20 : 0);
        PressKeyForOneFrame(s, engine::Key::S);
        EXPECT_EQ(s.gsm->currentGameState, dev ? State::SpawnEnemies : State::ChooseDirection);
    }
}

TEST(FieldWavesTest, TheMergedShapeRebuildsItselfOnlyWhileBallsFly) {
    using Generation = engine::CompositeCollider2D::GenerationType;
    GameScene::Options o;
    o.withPhysics = true;
    GameScene s(o);
    auto* shape = s.field->GetComponent<engine::CompositeCollider2D>();
    struct Step {
        State state;
        Generation want;
        bool rebuiltAtOnce;
    };
    // The first aim: built once with the filled field, then left alone while it slides in.
    s.t.Frames(1);
    // This one build happens while the blocks are still at their outer points, so the shape is out
    // of date once they have slid in. That is why the switch to Shooting has to rebuild it.
    EXPECT_EQ(shape->generationCount(), 1);
    EXPECT_EQ(shape->generationType, Generation::Manual);
    s.t.RunFor(2.0f);
    EXPECT_EQ(shape->generationCount(), 1) << "no rebuilds while the first wave slides in";

    const Step steps[] = {
        {State::Shooting, Generation::Synchronous, true},
        {State::WaitingForBallsToEscape, Generation::Synchronous, false},  // nothing changed since
        {State::SpawnEnemies, Generation::Manual, false},
        {State::ChooseDirection, Generation::Manual, false},
    };
    // No frames run between these steps, so a higher count can only come from the state change
    // itself.
    for (const auto& step : steps) {
        const int before = shape->generationCount();
        s.gsm->SetGameState(step.state);
        EXPECT_EQ(shape->generationType, step.want) << ToString(step.state);
        EXPECT_EQ(shape->generationCount() > before, step.rebuiltAtOnce) << ToString(step.state);
    }
    // While objects slide in Manual mode the shape stays as it was.
    s.gsm->SetGameState(State::SpawnEnemies);
    const int before = shape->generationCount();
    s.t.RunFor(2.1f);
    EXPECT_EQ(s.gsm->currentGameState, State::ChooseDirection);
    EXPECT_EQ(shape->generationCount(), before);
}
