// The rules' random stream decides the waves alone: the same seed gives the same waves
// whatever the frame rate or the sound, and drawing for the picture changes nothing.
#include "content/game/GameScene.h"
#include "content/Scenes.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Camera.h"
#include "engine/ui/UISystem.h"
#include "game/BonusBallBlock.h"
#include "game/EnemyBlock.h"
#include "game/FieldManager.h"
#include "game/FieldPosition.h"
#include "game/GameStateManager.h"
#include "game/Player_Fortress.h"
#include "game/ScoreManager.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace bulwark;
using State = GameStateManager::GameState;

namespace {

// The wave that has just come in: "x,y:health" per block, "x,y:+" per pickup on the
// border cells, sorted. What the volleys did inside the field is not part of it: balls
// leave the cannon on frame boundaries, so their paths differ from one frame rate to another.
std::string Wave(const engine::World& world) {
    const FieldManager& field = *world.Instance<FieldManager>();
    std::vector<std::string> cells;
    for (const FieldPosition* cell : field.allFields) {
        const engine::GameObject* o = cell->Occupant();
        if (!o || !field.PositionIsOnBorder(*cell)) continue;
        std::string text = std::to_string(cell->fieldX) + "," + std::to_string(cell->fieldY) + ":";
        if (const auto* block = o->GetComponent<EnemyBlock>()) text += std::to_string(block->health);
        else if (o->GetComponent<BonusBallBlock>()) text += "+";
        cells.push_back(text);
    }
    std::sort(cells.begin(), cells.end());
    std::string all;
    for (const auto& c : cells) all += c + " ";
    return all;
}

struct Played {
    std::vector<std::string> turns;  // the wave at the start of every turn
    int score = 0;
};

// Plays `turns` turns of the real game scene at `fps`, clicking the same points.
Played Play(std::uint64_t seed, float fps, engine::AudioMode sound, int turns, bool drawDecorations = false) {
    test::TestWorld t;
    t.frameTime = 1.0f / fps;
    t.world.random().SetRunSeed(seed);
    t.world.AddSystem<engine::AudioSystem>(sound);
    t.world.AddSystem<engine::UISystem>();
    content::RegisterScenes(t.world);
    EXPECT_TRUE(t.world.LoadSceneNow(content::kGameScene));
    t.Frames(2);
    const engine::Vec2 targets[] = {{-5, 3}, {4, -6}, {6, 6}, {-3, -7}, {0, 8}};
    Played played;
    GameStateManager* gsm = t.world.Instance<GameStateManager>();
    for (int turn = 0; turn < turns && gsm->currentGameState == State::ChooseDirection; ++turn) {
        played.turns.push_back(Wave(t.world));
        if (drawDecorations)
            for (int i = 0; i < 1 + turn * 7; ++i) t.world.presentation().NextU32();
        engine::Input& in = t.world.input();
        in.BeginFrame();
        in.SetPointerPosition(engine::Camera::Main(t.world)->WorldToScreen({targets[turn % 5], 0}));
        in.PressPointer();
        t.world.Frame(t.frameTime);
        in.BeginFrame();
        in.ReleasePointer();
        t.world.Frame(t.frameTime);
        for (int i = 0; i < 600 * static_cast<int>(fps) && gsm->currentGameState != State::ChooseDirection &&
                        gsm->currentGameState != State::GameOver;
             ++i)
            t.Frames(1);
    }
    const ScoreManager* score = t.world.Instance<ScoreManager>();
    played.score = score ? score->score : -1;
    return played;
}

} // namespace

TEST(RulesStreamTest, TheSameSeedGivesTheSameWavesAt30And144FramesASecondWithAndWithoutSound) {
    const Played slow = Play(77, 30, engine::AudioMode::None, 4);
    const Played fast = Play(77, 144, engine::AudioMode::Loopback, 4);
    ASSERT_EQ(slow.turns.size(), 4u);
    EXPECT_EQ(slow.turns, fast.turns);
    const Played other = Play(78, 30, engine::AudioMode::None, 2);
    ASSERT_EQ(other.turns.size(), 2u);
    EXPECT_NE(other.turns[1], slow.turns[1]) << "another seed, another wave";
}

TEST(RulesStreamTest, DrawsForThePictureLeaveTheWavesAlone) {
    const Played plain = Play(5, 60, engine::AudioMode::None, 3);
    const Played decorated = Play(5, 60, engine::AudioMode::None, 3, true);
    EXPECT_EQ(plain.turns, decorated.turns);
    EXPECT_EQ(plain.score, decorated.score);
}
