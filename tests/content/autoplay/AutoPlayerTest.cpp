#include "ads/house/HouseAdsOverlay.h"
#include "ads/house/HouseBrenvoAds.h"
#include "ads/house/HousePelmorAds.h"
#include "ads/house/PromotedGames.h"
#include "content/autoplay/AutoPlayer.h"
#include "content/autoplay/AutoplayPool.h"
#include "content/game/GameScene.h"
#include "content/Scenes.h"
#include "content/Systems.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/physics/PhysicsSystem2D.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UISystem.h"
#include "game/ScoreManager.h"
#include "services/RateAppPanelManager.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace bulwark;
using bulwark::test::TestWorld;

namespace {

struct AutoplayRun {
    std::vector<std::string> lines;
    std::vector<content::AutoPlayer::GameRecord> games;
    bool stuck = false;
    long frames = 0;
    long longestVolley = 0;
    int storedBest = 0;  // the best in the world's own preferences at the end
};

// `setUp` runs on the new world before the game scene loads.
AutoplayRun Autoplay(std::uint64_t seed, int games, content::AutoPlayer::Settings settings, long frameCap,
                     const std::function<void(TestWorld&)>& setUp = {}) {
    AutoplayRun run;
    {
        TestWorld t;
        t.world.random().SetRunSeed(seed);
        t.world.AddSystem<engine::Renderer>();
        t.world.AddSystem<engine::UISystem>();
        engine::PhysicsSystem2D::Of(t.world);
        content::RegisterScenes(t.world);
        if (setUp) setUp(t);
        EXPECT_TRUE(t.world.LoadSceneNow(content::kGameScene));
        content::AutoPlayer player(games, settings);
        while (!player.Done() && run.frames < frameCap) {
            t.world.input().BeginFrame();
            player.Feed(t.world, t.world.input());
            t.world.Frame(t.frameTime);
            ++run.frames;
        }
        run.lines = player.Lines();
        run.games = player.Games();
        run.stuck = player.Stuck() || !player.Done();
        run.longestVolley = player.LongestVolleyFrames();
        run.storedBest = t.world.prefs().GetInt(ScoreManager::kHighscoreKey, 0);
    }
    return run;
}

content::AutoPlayer::Settings ShortGames() {
    content::AutoPlayer::Settings settings;
    settings.maxTurnsPerGame = 6;               // keeps the test short if the player gets good
    settings.maxFramesPerVolley = 60L * 120;    // two minutes of a volley is a soft-lock
    settings.maxFramesPerGame = 60L * 60 * 20;
    return settings;
}

} // namespace

TEST(AutoPlayerTest, SameSeedPlaysTheSameGamesAndEveryVolleyEnds) {
    engine::LogCapture quiet;
    const AutoplayRun a = Autoplay(1234, 2, ShortGames(), 200000);
    const AutoplayRun b = Autoplay(1234, 2, ShortGames(), 200000);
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

namespace {

// House ads with one promoted game, as a desktop run with --ads has them.
std::shared_ptr<PromotedGames> InstallAds(TestWorld& t) {
    auto inventory = std::make_shared<PromotedGames>();
    auto picture = std::make_shared<const engine::Image>(90, 160, engine::Color{0.3f, 0.6f, 0.9f, 1});
    inventory->Add({"Lantern Keep", "https://store.example/lantern", picture, {picture, picture}});
    t.world.services().pelmorAds = std::make_shared<HousePelmorAds>(t.world, inventory);
    t.world.services().brenvoAds = std::make_shared<HouseBrenvoAds>(t.world, inventory);
    return inventory;
}

} // namespace

// Whatever the game puts over the field, the autoplayer answers it through the pointer
// and plays on; before, each of these pressed into it every frame until the frame cap.
TEST(AutoPlayerTest, AnswersWhatTheGamePutsOverTheFieldAndPlaysOn) {
    auto videoEnd = std::make_shared<int>(-1);
    struct Case {
        const char* what;
        const char* answer;  // the button it must have pressed
        std::function<void(TestWorld&)> setUp;
    };
    const Case cases[] = {
        {"the full-screen ad at the end of the first game", "HouseAdClose", [](TestWorld& t) { InstallAds(t); }},
        {"the bonus-ball offer at the start", "RewardOfferCloseButton",
         [](TestWorld& t) {
             InstallAds(t);
             t.world.prefs().SetInt(ScoreManager::kHighscoreKey, 8000);
         }},
        {"a rewarded video", "HouseVideoSkip",
         [videoEnd](TestWorld& t) {
             auto inventory = InstallAds(t);
             HouseAdsOverlay::In(t.world).ShowVideo(inventory->Next(), [videoEnd](HouseAdsOverlay::VideoEnd end) {
                 *videoEnd = static_cast<int>(end);
             });
         }},
        {"the rate prompt of a development run, answered before", "RateLaterButton",
         [](TestWorld& t) {
             engine::RunConfig config;
             config.developmentRun = true;
             t.world.Configure(config);
             t.world.prefs().SetInt(RateAppPanelManager::kWasRatedKey, 1);
             t.world.prefs().SetInt(RateAppPanelManager::kCounterKey, 40);
         }},
    };
    content::AutoPlayer::Settings settings;
    settings.maxFramesPerGame = 60L * 60 * 3;  // three minutes: far more than a game takes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::LogCapture log;
        const AutoplayRun run = Autoplay(5, 2, settings, 60L * 60 * 10, c.setUp);
        EXPECT_FALSE(run.stuck);
        EXPECT_EQ(run.lines.size(), 3u);
        EXPECT_GE(log.Count(std::string("autoplay: pressing ") + c.answer), 1);
    }
    EXPECT_EQ(*videoEnd, static_cast<int>(HouseAdsOverlay::VideoEnd::Skipped));
}

// A World runs on any thread, one at a time: two of them at once, each with its own seed,
// random streams and memory preferences, play exactly what they play one after the other.
TEST(WorldThreads, TwoWorldsAtOnceOnTwoThreadsPlayWhatTheyPlayOneAfterTheOther) {
    const std::uint64_t seeds[] = {1, 2};
    AutoplayRun alone[2], together[2];
    for (int i = 0; i < 2; ++i) alone[i] = Autoplay(seeds[i], 2, ShortGames(), 200000);
    {
        std::thread first([&] { together[0] = Autoplay(seeds[0], 2, ShortGames(), 200000); });
        std::thread second([&] { together[1] = Autoplay(seeds[1], 2, ShortGames(), 200000); });
        first.join();
        second.join();
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("seed " + std::to_string(seeds[i]));
        ASSERT_FALSE(alone[i].stuck);
        ASSERT_EQ(alone[i].lines.size(), 3u);
        EXPECT_EQ(together[i].lines, alone[i].lines);
        EXPECT_EQ(together[i].frames, alone[i].frames);
        // Each best is its own world's, as its summary line prints it.
        EXPECT_NE(alone[i].lines[2].find(", best " + std::to_string(alone[i].storedBest) + ","), std::string::npos)
            << alone[i].lines[2];
        EXPECT_EQ(together[i].storedBest, alone[i].storedBest);
    }
    EXPECT_NE(alone[0].lines, alone[1].lines) << "the two seeds play different games";
}

// The aimed policy clears what threatens the save zone first: over the same seeds it
// outlasts the simple one by far. And whichever plays, the figures of a game add up:
// every block destroyed scored its starting health (no more than the wave's), every
// volley fired the balls the cannon held, and the game took its turns' time.
TEST(AutoPlayerTest, TheAimedPolicyOutlastsTheSimpleOneAndEveryGamesFiguresAddUp) {
    engine::LogCapture quiet;
    using Policy = content::AutoPlayer::Policy;
    double turns[2] = {0, 0};
    for (const Policy policy : {Policy::Aimed, Policy::Simple}) {
        content::AutoPlayer::Settings settings;
        settings.policy = policy;
        settings.maxFramesPerVolley = 60L * 120;
        const AutoplayRun run = Autoplay(4242, 10, settings, 2'000'000);
        ASSERT_FALSE(run.stuck);
        ASSERT_EQ(run.games.size(), 10u);
        for (const content::AutoPlayer::GameRecord& g : run.games) {
            SCOPED_TRACE(content::AutoPlayer::Line(g));
            EXPECT_GE(g.turns, 1);
            EXPECT_GE(g.blocksDestroyed, 1);
            EXPECT_GE(g.score, g.blocksDestroyed) << "every block scores at least 1";
            EXPECT_LE(g.score, g.blocksDestroyed * g.highestWaveHealth) << "and at most the strongest wave's health";
            EXPECT_GE(g.volleyMean, 5.0) << "the cannon starts with five balls";
            EXPECT_LE(g.volleyMean, g.volleyMax);
            EXPECT_LE(g.volleyMax, g.balls) << "a volley fires what the cannon holds";
            EXPECT_GT(g.gameSeconds, 2.5 * g.turns) << "each turn's advance alone takes 2 s and more";
            EXPECT_NE(g.seed, 0u);
            turns[policy == Policy::Aimed ? 0 : 1] += g.turns;
        }
    }
    EXPECT_GT(turns[0], 1.3 * turns[1]) << "aimed " << turns[0] / 10 << " turns a game, simple " << turns[1] / 10;
}

// The pool plays each game of a run in a World of its own on three threads: the games
// come back in order, the same as one World playing them one after the other, and what
// each game wrote to its copy of the preferences comes back with it.
TEST(WorldThreads, ThePoolOnThreeThreadsPlaysTheGamesOneWorldPlays) {
    engine::LogCapture quiet;
    constexpr std::uint64_t kSeed = 606;
    constexpr int kGames = 5;
    auto world = [] {
        auto w = std::make_unique<engine::World>();
        w->random().SetRunSeed(kSeed);
        content::InstallSystems(*w, nullptr, engine::AudioMode::None);
        content::RegisterScenes(*w);
        return w;
    };
    content::AutoPlayer::Settings settings;
    settings.maxFramesPerVolley = 60L * 120;

    std::vector<content::AutoPlayer::GameRecord> alone;
    {
        auto w = world();
        ASSERT_TRUE(w->LoadSceneNow(content::kGameScene));
        content::AutoPlayer player(kGames, settings);
        for (long frame = 0; frame < 2'000'000 && !player.Done(); ++frame) {
            w->input().BeginFrame();
            player.Feed(*w, w->input());
            w->Frame(1.0f / 60);
        }
        ASSERT_TRUE(player.Done());
        alone = player.Games();
    }

    content::AutoplayPool::Plan plan;
    plan.games = kGames;
    plan.jobs = 3;
    plan.player = settings;
    plan.firstScene = content::kGameScene;
    std::vector<content::AutoPlayer::GameRecord> pooled;
    std::vector<std::size_t> writes;
    content::AutoplayPool::Run(
        plan, [&] { return content::AutoplayPool::GameWorld{world(), {}, {}, {}}; },
        [&](content::AutoplayPool::PlayedGame& g) {
            EXPECT_FALSE(g.stuck);
            EXPECT_TRUE(g.replay.has_value());
            pooled.push_back(g.record);
            writes.push_back(g.writes.size());
            return true;
        });
    ASSERT_EQ(pooled.size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(pooled[i].game, static_cast<int>(i) + 1);
        EXPECT_EQ(content::AutoPlayer::CsvRow(pooled[i]), content::AutoPlayer::CsvRow(alone[i])) << "game " << i + 1;
        EXPECT_GT(writes[i], 0u) << "a game writes its best and its count";
    }
}
