/*
 * Checks the grid that the blocks stand on: the order of its cells, its border and save zone, the
 * filling at start, the moving of objects between cells and the slide that animates them. A cell's
 * occupant changes at once, while the object's transform follows over about a second, so tests of
 * positions let time run and tests of cells do not. The last test covers unusable settings and
 * absent templates.
 */
#include "engine/Log.h"
#include "tests/game/GameScene.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bulwark;
using bulwark::test::GameScene;

// The grid has 15 columns, x -7 to 7, of 21 cells, y -10 to 10. A cell's place in the list is (x +
// 7) * 21 + (y + 10), so entry 20 ends the first column at (-7, 10) and entry 21 starts the next
// at (-6, -10).
TEST(FieldGridTest, GridHas315CellsInColumnOrderAndTheArrayPointsIntoTheSameRecords) {
    GameScene s;
    FieldManager& f = *s.field;
    ASSERT_EQ(f.allFields.size(), 315u);
    const std::pair<int, int> head[] = {{-7, -10}, {-7, -9}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(f.allFields[i]->fieldX, head[i].first);
        EXPECT_EQ(f.allFields[i]->fieldY, head[i].second);
    }
    EXPECT_EQ(f.allFields[20]->fieldY, 10);
    EXPECT_EQ(f.allFields[21]->fieldX, -6);
    EXPECT_EQ(f.allFields[21]->fieldY, -10);
    ASSERT_EQ(f.allFieldsArray.size(), 15u);
    ASSERT_EQ(f.allFieldsArray[0].size(), 21u);
    // Compares pointers, not coordinates: both containers must refer to the same cell, or an
    // object placed through one would be missing from the other.
    for (FieldPosition* cell : f.allFields)
        EXPECT_EQ(f.allFieldsArray[cell->fieldX + 7][cell->fieldY + 10], cell);
}

TEST(FieldGridTest, BorderSaveZoneAndOuterPoints) {
    GameScene s;
    const FieldManager& f = *s.field;
    struct Case {
        int x, y;
        bool border, saveZone;
        engine::Vec3 outer;
    };
    // Border cells map to the point one step outside the grid. At a corner the vertical direction
    // wins, so (7, 10) gives (7, 11) and not (8, 10). Inner cells map to themselves.
    const Case cases[] = {
        {7, 10, true, false, {7, 11, 0}},     // corner: enters from above
        {-7, -10, true, false, {-7, -11, 0}}, // corner: enters from below
        {7, 0, true, false, {8, 0, 0}},
        {-7, 3, true, false, {-8, 3, 0}},
        {0, -10, true, false, {0, -11, 0}},
        {2, -2, false, true, {2, -2, 0}},
        {0, 0, false, true, {0, 0, 0}},
        {3, 0, false, false, {3, 0, 0}},
        {0, 3, false, false, {0, 3, 0}},
        {6, 9, false, false, {6, 9, 0}},
    };
    int borderCells = 0, saveCells = 0;
    for (FieldPosition* cell : f.allFields) {
        borderCells += f.PositionIsOnBorder(*cell);
        saveCells += f.PositionInSaveZone(*cell);
    }
    // Two rows of 15 and two columns of 21 share four corners: 30 + 42 - 4 = 68.
    EXPECT_EQ(borderCells, 68);
    // The save zone is the 5 by 5 square around the centre, x and y from -2 to 2.
    EXPECT_EQ(saveCells, 25);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(f.PositionIsOnBorder(c.x, c.y), c.border);
        EXPECT_EQ(f.PositionInSaveZone(c.x, c.y), c.saveZone);
        EXPECT_EQ(f.GetOuterBorderPositionOfField(FieldPosition(c.x, c.y, nullptr)), c.outer);
    }
}

TEST(FieldGridTest, StartFillsTheWholeBorderWithHealthOneBlocksSlidingInFromOutside) {
    GameScene s;
    EXPECT_EQ(s.field->allBricks.size(), 68u);
    EXPECT_EQ(s.CountWithHealth(1), 68);
    engine::GameObject* corner = s.At(7, 10);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->parent(), &s.field->gameObject());
    EXPECT_GT(corner->transform().position().y, 10.5f) << "starts at the outer point";
    // A slide takes one second, so 1.1 s is enough for the block to arrive.
    s.t.RunFor(1.1f);
    EXPECT_NEAR(corner->transform().position().y, 10.0f, 1e-3);
    EXPECT_EQ(s.At(0, 0), nullptr);
}

TEST(FieldGridTest, PlacingOutsideTheGridStoresNothingAndADestroyedOccupantLeavesItsCellEmpty) {
    GameScene s;
    s.ClearField();
    auto& o = s.t.world.CreateObject("thing");
    // Each of these coordinates is just one step past the grid's edge, in x and then in y.
    s.field->PlaceObjectOnField(8, 0, &o);
    s.field->PlaceObjectOnField(0, -11, &o);
    for (FieldPosition* cell : s.field->allFields) EXPECT_TRUE(cell->IsEmpty());

    engine::GameObject* a = s.field->SpawnEnemyOnPosition(3, 4);
    engine::GameObject* b = s.field->SpawnEnemyOnPosition(3, 5);
    s.field->RemoveBrick(*a);  // marked only: the cell counts as empty at once
    EXPECT_TRUE(s.field->GetField(3, 4)->IsEmpty());
    // No frame has run since the removal, so the marked block still exists. Its cell must accept
    // the next object anyway, or a line of blocks would stall behind it.
    s.field->GetField(3, 5)->MoveObjectAway(*s.field->GetField(3, 4));
    EXPECT_EQ(s.At(3, 4), b);
    EXPECT_TRUE(s.field->GetField(3, 5)->IsEmpty());
    // An occupied target is never overwritten; an object without a slide still moves.
    auto& bare = s.t.world.CreateObject("bare");
    s.field->PlaceObjectOnField(3, 3, &bare);
    // The target holds the bare object, so the move is refused and the block keeps its cell.
    s.field->GetField(3, 4)->MoveObjectAway(*s.field->GetField(3, 3));
    EXPECT_EQ(s.At(3, 4), b);
    s.field->GetField(3, 3)->MoveObjectAway(*s.field->GetField(3, 2));
    EXPECT_EQ(s.At(3, 2), &bare);
}

TEST(ObjectOnFieldTest, SlideIsAFrameRateEaseOutThatStopsAfterOneScaledSecond) {
    struct Case {
        int frames;
        float moved;
        float tolerance;
    };
    // The numbers fit a slide that closes k/60 of the remaining distance in frame k. Two frames
    // give 1/60 + 59/60 * 2/60, about 0.049, and twelve give about 0.75. The result depends on the
    // frame rate, so these values hold for 60 frames a second.
    const Case cases[] = {{1, 1.0f / 60, 1e-5f}, {2, 0.05f, 0.001f}, {12, 0.75f, 0.02f}, {59, 1.0f, 0.001f}};
    for (const auto& c : cases) {
        test::TestWorld t;
        auto& o = t.world.CreateObject("o");
        auto& slide = o.AddComponent<ObjectOnField>();
        t.Frames(1);
        slide.SetMovePosition(1, 0);
        t.Frames(c.frames);
        EXPECT_NEAR(o.transform().position().x, c.moved, c.tolerance) << c.frames << " frames";
    }
    test::TestWorld t;
    auto& o = t.world.CreateObject("o");
    auto& slide = o.AddComponent<ObjectOnField>();
    t.Frames(1);
    t.world.time().SetTimeScale(0);
    slide.SetMovePosition(1, 0);
    t.Frames(30);
    EXPECT_EQ(o.transform().position().x, 0.0f) << "frozen time: no movement";
    t.world.time().SetTimeScale(1);
    // One frame more than a second leaves room for rounding when sixty steps of 1/60 are added up.
    t.Frames(61);
    EXPECT_GE(slide.moveT, 1.0f);
    // A slide that was still running would pull the object back towards (1, 0).
    o.transform().SetPosition({5, 5, 0});
    t.Frames(5);
    EXPECT_EQ(o.transform().position(), engine::Vec3(5, 5, 0)) << "no longer updated";
}

TEST(FieldGridTest, UnusableSettingsAreLoggedAndReplaced) {
    test::TestWorld t;
    engine::LogCapture log;
    FieldManager* field;
    GameStateManager* gsm;
    {
        engine::World::BuildScope scope(t.world);
        gsm = &t.world.CreateObject("GameStateManager").AddComponent<GameStateManager>();
        // Each bad value is set before the first frame runs, so the checks at start see it. A
        // replaced setting must leave a playable game: the full grid, and a border of blocks with
        // health 1.
        gsm->speedChangeTime = 0;
        field = &t.world.CreateObject("Field").AddComponent<FieldManager>();
        field->xBlockCount = -3;
        field->enemyLives = 0;
        // A usable template is needed here, since the test also expects the border to be filled in
        // spite of the bad settings.
        field->enemyPrefab = test::BlockTemplate();
    }
    t.Frames(1);
    EXPECT_TRUE(log.Contains("speedChangeTime"));
    EXPECT_TRUE(log.Contains("grid size"));
    EXPECT_TRUE(log.Contains("enemyLives"));
    EXPECT_EQ(gsm->speedChangeTime, 5.0f);
    EXPECT_EQ(field->allFields.size(), 315u);
    EXPECT_EQ(field->allBricks.size(), 68u);
    for (auto& r : field->allBricks) EXPECT_EQ(r->GetComponent<EnemyBlock>()->health, 1);

    // No templates at all: nothing is spawned, and the game goes on.
    test::GameScene s;
    s.ClearField();
    // Cleared only after the scene has started, so the filling at start still works and the calls
    // below are the ones that meet the empty templates.
    s.field->enemyPrefab = {};
    s.field->bonusBallPrefab = {};
    EXPECT_EQ(s.field->SpawnEnemyOnPosition(0, 5), nullptr);
    s.field->FillBorderWithSomeObjects();
    EXPECT_TRUE(s.field->allBricks.empty());
    EXPECT_TRUE(log.Contains("enemyPrefab"));
}
