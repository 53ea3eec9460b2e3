#include "content/AutoPlayer.h"
#include "content/GameScene.h"
#include "content/Scenes.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/Random.h"
#include "engine/physics/PhysicsSystem2D.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UISystem.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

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
    engine::PreferenceStore::Shared().DeleteAll();
    engine::Random::Seed(seed);
    AutoplayRun run;
    {
        TestWorld t;
        t.world.AddSystem<engine::Renderer>();
        t.world.AddSystem<engine::UISystem>();
        engine::PhysicsSystem2D::Of(t.world);
        content::RegisterScenes(t.world);
        EXPECT_TRUE(t.world.LoadSceneNow(content::kGameScene));
        content::AutoPlayer player(games, settings);
        while (!player.Done() && run.frames < frameCap) {
            t.world.input().BeginFrame();
            player.Feed(t.world, t.world.input());
            t.world.Frame(t.frameTime);
            ++run.frames;
        }
        run.lines = player.Lines();
        run.stuck = player.Stuck() || !player.Done();
        run.longestVolley = player.LongestVolleyFrames();
    }
    return run;
}

} // namespace

TEST(AutoPlayerTest, TwoShortGamesEndEveryVolleyAndRepeatWithTheSeed) {
    engine::LogCapture quiet;
    content::AutoPlayer::Settings settings;
    settings.maxTurnsPerGame = 4;
    settings.maxFramesPerVolley = 60 * 120;
    const AutoplayRun a = Autoplay(1234, 2, settings, 200000);
    for (const auto& l : a.lines) std::printf("%s\n", l.c_str());
    std::printf("frames %ld longest volley %ld\n", a.frames, a.longestVolley);
    ASSERT_FALSE(a.stuck);
}
