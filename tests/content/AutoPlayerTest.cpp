/*
 * Lets the autoplayer play whole games in a fresh test world, one input feed and one frame at a
 * time, until it is done or a frame cap is reached. The results are copied out before that world
 * is destroyed. The test makes the same run twice and compares lines and frame counts, so a
 * difference in play between equal seeds shows as a mismatch.
 */
#include "content/AutoPlayer.h"
#include "content/GameScene.h"
#include "content/Scenes.h"
#include "engine/Log.h"
#include "engine/physics/PhysicsSystem2D.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UISystem.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace bulwark;
using bulwark::test::TestWorld;

namespace {

struct AutoplayRun {
    std::vector<std::string> lines;
    bool stuck = false;
    long frames = 0;
    long longestVolley = 0;
};

AutoplayRun Autoplay(std::uint64_t seed, int games, content::AutoPlayer::Settings settings, long frameCap) {
    AutoplayRun run;
    settings.seed = seed;
    {
        TestWorld t;
        // Seeded before the scene loads, so that random draws made while loading follow the seed
        // too.
        t.world.random().SetRunSeed(seed);
        t.world.AddSystem<engine::Renderer>();
        t.world.AddSystem<engine::UISystem>();
        engine::PhysicsSystem2D::Of(t.world);
        content::RegisterScenes(t.world);
        EXPECT_TRUE(t.world.LoadSceneNow(content::kGameScene));
        content::AutoPlayer player(games, settings);
        while (!player.Done() && run.frames < frameCap) {
            // Order matters: the input is opened for the frame, the player fills it, and the frame
            // then runs on it.
            t.world.input().BeginFrame();
            player.Feed(t.world, t.world.input());
            t.world.Frame(t.frameTime);
            ++run.frames;
        }
        run.lines = player.Lines();
        // A run cut off by frameCap counts as stuck even if the player reported nothing.
        run.stuck = player.Stuck() || !player.Done();
        run.longestVolley = player.LongestVolleyFrames();
    }
    return run;
}

} // namespace

TEST(AutoPlayerTest, SameSeedPlaysTheSameGamesAndEveryVolleyEnds) {
    engine::LogCapture quiet;
    content::AutoPlayer::Settings settings;
    settings.maxTurnsPerGame = 6;               // keeps the test short if the player gets good
    settings.maxFramesPerVolley = 60L * 120;    // two minutes of a volley is a soft-lock
    // 72,000 frames a game, so two games reach 144,000 at most and meet this cap before the run's
    // 200,000.
    settings.maxFramesPerGame = 60L * 60 * 20;
    const AutoplayRun a = Autoplay(1234, 2, settings, 200000);
    const AutoplayRun b = Autoplay(1234, 2, settings, 200000);
    ASSERT_FALSE(a.stuck) << "a game or a volley ran into its frame cap";
    ASSERT_EQ(a.lines.size(), 3u);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.frames, b.frames);
    const std::regex game(R"(game [12]: score \d+, turns [1-6], highest wave health \d+, balls \d+( \(turn limit\))?)");
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(std::regex_match(a.lines[i], game)) << a.lines[i];
    EXPECT_TRUE(std::regex_match(a.lines[2], std::regex(R"(autoplay: 2 games, mean score \d+\.\d, best \d+, mean turns \d\.\d)")))
        << a.lines[2];
    EXPECT_GT(a.longestVolley, 0);
}
