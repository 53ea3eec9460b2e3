/*
 * Checks what blocks and pickups do when they are hit: health, score, sound, label and colour, and
 * which object a hit reaches. The tests place objects on a cleared field, set enemyLives to choose
 * the wave and call HitBrick directly with a contact point, so no ball has to fly. Colours and hit
 * sounds both pick their table entry through the strength index, whose rule the first test pins
 * down.
 */
#include "engine/Log.h"
#include "tests/game/GameScene.h"

#include <gtest/gtest.h>

using namespace bulwark;
using bulwark::test::GameScene;

namespace {

// Tests that read s.score have to build their scene with this option.
GameScene::Options WithScore() {
    GameScene::Options o;
    o.withScore = true;
    return o;
}

// Asks whether the field still lists the object. It compares addresses and never dereferences the
// pointer, so it may be called after the object has been taken off.
bool OnField(const GameScene& s, engine::GameObject* o) {
    for (auto& r : s.field->allBricks)
        if (r.Get() == o) return true;
    return false;
}

} // namespace

TEST(BlocksTest, StrengthIndexIsAbsoluteBelowTheTableSizeThenRelativeToTheWave) {
    struct Case {
        int n, enemyLives, health, want;
    };
    // The expected values equal max(n, enemyLives) - health, clamped to 0 through n - 1. For n 4
    // and enemyLives 2, health 1 gives 4 - 1 = 3. For enemyLives 10, health 9 gives 10 - 9 = 1,
    // and health 1 gives 9, clamped to 3.
    const Case cases[] = {
        {4, 2, 2, 2}, {4, 2, 1, 3},
        {4, 4, 4, 0}, {4, 4, 3, 1}, {4, 4, 2, 2}, {4, 4, 1, 3},
        {4, 10, 10, 0}, {4, 10, 9, 1}, {4, 10, 8, 2}, {4, 10, 7, 3}, {4, 10, 1, 3},
        {8, 3, 3, 5}, {8, 8, 3, 5}, {8, 8, 8, 0},
        {1, 5, 2, 0},
        {4, 2, 7, 0}, {4, 9, 12, 0},  // health above the wave (a broken rule) stays in the table
    };
    GameScene s;
    for (const auto& c : cases) {
        s.field->enemyLives = c.enemyLives;
        EXPECT_EQ(s.field->GetStrengthIndex(c.n, c.health), c.want)
            << "n " << c.n << ", enemyLives " << c.enemyLives << ", health " << c.health;
    }
}

TEST(BlocksTest, DangerColoursFollowTheWaveAndAnEmptyTableFallsBackToWhite) {
    GameScene::Options o;
    o.dangerColorCount = 8;
    GameScene s(o);
    s.field->enemyLives = 3;
    // The red channel carries the entry's index in this scene's table, so 5 means entry 8 - 3.
    EXPECT_EQ(s.field->GetDangerColor(3).r, 5.0f);
    s.field->enemyLives = 8;
    EXPECT_EQ(s.field->GetDangerColor(3).r, 5.0f);
    EXPECT_EQ(s.field->GetDangerColor(8).r, 0.0f);

    // The capture begins after the scene has been built, so a message found here comes from the
    // lookup in the empty table.
    engine::LogCapture log;
    s.field->dangerColors.clear();
    EXPECT_EQ(s.field->GetDangerColor(8), engine::Color{});
    EXPECT_TRUE(log.Contains("dangerColors"));
}

TEST(BlocksTest, ABlockShowsItsHealthAndIsRecolouredForTheWave) {
    GameScene::Options o;
    o.dangerColorCount = 8;
    GameScene s(o);
    s.ClearField();
    s.field->enemyLives = 3;
    engine::GameObject* old = s.field->SpawnEnemyOnPosition(2, 2);
    EXPECT_EQ(GameScene::Label(old), "3");
    // With 8 colours and enemyLives 3 the index is 8 - 3 = 5. The hit below lowers the health to
    // 2, and the block moves on to entry 6 without a call to UpdateDangerColors.
    EXPECT_EQ(GameScene::ColourIndex(old), 5.0f);
    s.field->HitBrick({2, 2});
    EXPECT_EQ(GameScene::Label(old), "2");
    EXPECT_EQ(GameScene::ColourIndex(old), 6.0f);
    s.field->enemyLives = 8;
    engine::GameObject* fresh = s.field->SpawnEnemyOnPosition(4, 4);
    s.field->UpdateDangerColors();
    EXPECT_EQ(GameScene::ColourIndex(old), 6.0f);
    EXPECT_EQ(GameScene::ColourIndex(fresh), 0.0f);
    // Now enemyLives exceeds the table size and the index counts from the wave: 9 - 2 = 7 for the
    // old block and 9 - 8 = 1 for the fresh one.
    s.field->enemyLives = 9;
    s.field->UpdateDangerColors();
    EXPECT_EQ(GameScene::ColourIndex(old), 7.0f) << "7 below the wave: the weakest entry";
    EXPECT_EQ(GameScene::ColourIndex(fresh), 1.0f);
}

TEST(BlocksTest, ABlockScoresItsStartingHealthOnceWhenItsLastPointGoes) {
    for (int health : {1, 5}) {
        SCOPED_TRACE(health);
        GameScene s(WithScore());
        s.ClearField();
        s.field->enemyLives = health;
        engine::GameObject* block = s.field->SpawnEnemyOnPosition(2, 6);
        for (int hit = 1; hit <= health; ++hit) {
            EXPECT_EQ(s.score->score, 0);
            // The contact point is off the cell's centre, as hits go to the nearest object and not
            // to an exact position.
            s.field->HitBrick({2.2f, 6.4f});
            // Also read after the last hit, when the block is off the field. This works because
            // the object itself is not freed until a frame runs.
            EXPECT_EQ(block->GetComponent<EnemyBlock>()->health, health - hit);
        }
        EXPECT_EQ(s.score->score, health);
        EXPECT_FALSE(OnField(s, block));
        EXPECT_TRUE(s.field->GetField(2, 6)->IsEmpty());
        s.field->HitBrick({2, 6});  // nothing left to hit
        s.t.Frames(1);
        EXPECT_EQ(s.score->score, health);
        EXPECT_EQ(s.t.world.CountObjectsOfType<EnemyBlock>(), 0);
    }
}

TEST(BlocksTest, HitsGoToTheNearestObjectAndTheEarliestAmongEquals) {
    GameScene s(WithScore());
    s.ClearField();
    // One point of health each lets a single hit remove either of the first two blocks, while the
    // far one, with 3, survives and shows where the last hit went.
    s.field->enemyLives = 1;
    engine::GameObject* first = s.field->SpawnEnemyOnPosition(3, 3);
    engine::GameObject* second = s.field->SpawnEnemyOnPosition(4, 3);
    s.field->enemyLives = 3;
    engine::GameObject* far = s.field->SpawnEnemyOnPosition(6, 3);
    s.field->HitBrick({3.5f, 3.0f});  // exactly midway
    EXPECT_FALSE(OnField(s, first));
    EXPECT_TRUE(OnField(s, second));
    // Two contacts in one frame at the same spot: the second goes to the nearest that remains.
    s.field->HitBrick({4.0f, 3.0f});
    // No frame runs between the two hits, so the block removed by the first must stop being a
    // target at once. The far block, 2 units away, drops from 3 to 2.
    s.field->HitBrick({4.0f, 3.0f});
    EXPECT_FALSE(OnField(s, second));
    EXPECT_EQ(far->GetComponent<EnemyBlock>()->health, 2);
    EXPECT_EQ(s.score->score, 2);
}

TEST(BlocksTest, TheHitSoundIsChosenByTheHealthBeforeTheHit) {
    GameScene::Options o = WithScore();
    o.withAudio = true;
    GameScene s(o);
    s.ClearField();
    // Two entries at enemyLives 2: health 2 -> entry 0, health 1 -> entry 1 (silent here).
    s.field->blockHitClips = {GameScene::Clip("strong"), nullptr};
    s.field->enemyLives = 2;
    s.field->SpawnEnemyOnPosition(4, 4);
    s.field->HitBrick({4, 4});
    // Choosing by the health after the hit would pick the silent entry here and leave no voice
    // busy.
    EXPECT_EQ(s.audio->busyVoices(), 1) << "the full-strength block's sound";
    s.field->HitBrick({4, 4});
    // No frame has passed, so the first voice is still playing. A second sound would raise the
    // count to 2.
    EXPECT_EQ(s.audio->busyVoices(), 1) << "the weakened block's entry is silent";
    s.field->SpawnBonusBallOnField(4, 4);
    s.field->HitBrick({4, 4});
    EXPECT_EQ(s.audio->busyVoices(), 1) << "pickups play no block-hit sound";
}

TEST(BlocksTest, APickupAddsOneBallAndGoes) {
    GameScene s(WithScore());
    s.ClearField();
    Player_Fortress& fortress = s.AddFortress();
    const int before = fortress.ballCount;
    engine::GameObject* pickup = s.field->SpawnBonusBallOnField(1, 5);
    s.field->HitBrick({1, 5});
    EXPECT_EQ(fortress.ballCount, before + 1);
    EXPECT_FALSE(OnField(s, pickup));
    EXPECT_TRUE(s.field->GetField(1, 5)->IsEmpty());
    EXPECT_EQ(s.score->score, 0) << "pickups score nothing";
    // No fortress: the pickup still goes.
    s.t.world.Destroy(fortress.gameObject());
    // The fortress must really be gone before the next hit, and destruction takes effect when a
    // frame runs.
    s.t.Frames(1);
    engine::GameObject* other = s.field->SpawnBonusBallOnField(1, 5);
    s.field->HitBrick({1, 5});
    EXPECT_FALSE(OnField(s, other));
}
