// Recording a game and playing it back: a game recorded from the menu, as a player
// reaches it, plays back in a World of its own to the same score, whatever the player's
// preferences held, and a replay that was changed goes another way at a frame the
// verifier names.
#include "content/autoplay/AutoPlayer.h"
#include "content/menu/MainMenuScene.h"
#include "content/replay/ReplayArchive.h"
#include "content/replay/ReplayRecorder.h"
#include "content/replay/ReplayVerifier.h"
#include "content/Scenes.h"
#include "content/Systems.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "game/GameStateManager.h"
#include "game/Player_Fortress.h"
#include "services/RateAppPanelManager.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

using namespace bulwark;
using State = GameStateManager::GameState;

namespace {

// One whole game, autoplayed from the main menu, at frame times that change as a
// window's do. `setUp` fills the preferences first, as a player's data folder would;
// the game starts after `menuFrames` in the menu; `after` sees the World once it ended.
Replay Record(std::uint64_t seed, const std::function<void(engine::World&)>& setUp = {}, long menuFrames = 0,
              const std::function<void(engine::World&)>& after = {}) {
    engine::LogCapture quiet;
    engine::World world;
    world.random().SetRunSeed(seed);
    if (setUp) setUp(world);
    content::InstallSystems(world, nullptr, engine::AudioMode::None);
    content::RegisterScenes(world);
    EXPECT_TRUE(world.LoadSceneNow(content::kMainMenuScene));
    content::AutoPlayer::Settings settings;
    content::AutoPlayer player(1, settings);
    content::ReplayRecorder recorder;
    std::optional<Replay> finished;
    for (long frame = 0; frame < 400'000 && !finished; ++frame) {
        const float dt = frame % 3 == 0 ? 1.0f / 50 : 1.0f / 60;
        world.input().BeginFrame();
        if (frame >= menuFrames) player.Feed(world, world.input());
        recorder.BeforeFrame(world, dt);
        world.Frame(dt);
        recorder.AfterFrame(world);
        finished = recorder.TakeFinished();
    }
    EXPECT_TRUE(finished.has_value()) << "the autoplayed game never ended";
    if (after) after(world);
    return finished.value_or(Replay{});
}

// Made once: the cases below change copies of it.
const Replay& RecordedGame() {
    static const Replay game = Record(2024);
    return game;
}

// The frame (index) of the release that fired the n-th volley (n = 1: the first).
std::size_t ReleaseOfVolley(const Replay& r, int n) {
    for (const ReplayCheckpoint& c : r.checkpoints)
        if (c.state == static_cast<int>(State::Shooting) && --n == 0) return c.frame - 1;
    return 0;
}

} // namespace

TEST(ReplayTest, AGameRecordedFromTheMenuPlaysBackToItsScoreAndItsBytesToo) {
    const Replay& game = RecordedGame();
    ASSERT_TRUE(game.finished);
    EXPECT_EQ(game.gameVersion, BULWARK_VERSION);
    EXPECT_GT(game.finalScore, 0);
    EXPECT_EQ(game.checkpoints.back().state, static_cast<int>(State::GameOver));
    const auto longFrames = std::count_if(game.frames.begin(), game.frames.end(), [](const ReplayFrame& f) { return f.dt == 1.0f / 50; });
    EXPECT_GT(longFrames, 0) << "every frame's own time step";
    EXPECT_LT(longFrames, static_cast<long>(game.frames.size()));
    const content::ReplayVerdict direct = content::VerifyReplay(game);
    EXPECT_TRUE(direct.ok) << direct.reason;
    EXPECT_EQ(direct.score, game.finalScore);
    EXPECT_EQ(direct.frames, static_cast<long>(game.frames.size()));
    const content::ReplayVerdict fromBytes = content::VerifyReplay(WriteReplay(game));
    EXPECT_TRUE(fromBytes.ok) << fromBytes.reason;
    EXPECT_EQ(fromBytes.score, game.finalScore);
}

TEST(ReplayTest, AChangedReplayDivergesAtTheFrameWhereItWentAnotherWay) {
    const Replay& game = RecordedGame();
    ASSERT_GE(game.checkpoints.size(), 8u) << "at least two volleys";
    const std::size_t release = ReleaseOfVolley(game, 2);
    ASSERT_GT(release, 0u);
    const long last = static_cast<long>(game.frames.size());
    struct Case {
        const char* name;
        std::function<void(Replay&)> change;
        long from, to;  // the frames it may name
        const char* says;
    };
    const Case cases[] = {
        {"the second volley aimed elsewhere",
         [&](Replay& r) {
             engine::Vec2& p = r.frames[release].input.pointer;
             p = engine::Vec2(r.frames[release].screen) - p;  // the opposite side of the screen
         },
         static_cast<long>(release) + 1, last, "recorded"},
        {"another rules seed", [](Replay& r) { r.rulesSeed ^= 1; }, 1, last, "recorded"},
        {"a higher score claimed", [](Replay& r) { r.finalScore += 10; }, last, last, "final score"},
        {"the end cut off", [](Replay& r) { r.frames.resize(r.frames.size() - 30); }, last - 30, last - 30,
         "ran out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replay changed = game;
        c.change(changed);
        const content::ReplayVerdict v = content::VerifyReplay(changed);
        EXPECT_FALSE(v.ok);
        EXPECT_GE(v.divergedFrame, c.from);
        EXPECT_LE(v.divergedFrame, c.to);
        EXPECT_NE(v.reason.find(c.says), std::string::npos) << v.reason;
    }
}

// The rate prompt hangs on the player's preferences and on whether this launch has
// asked yet; a replay plays in a fresh World, where neither holds unless it carries them.
TEST(ReplayTest, AGamePlayedOnAPlayersPreferencesPlaysBackTheSameOnFreshOnes) {
    using Rate = RateAppPanelManager;
    struct Case {
        const char* name;
        int counter, later, goodTime;
        long menuFrames;
        bool prompted;  // the prompt came up in the game and was answered "later"
    };
    const Case cases[] = {
        {"the prompt due at the launch's check, early in the game", 14, 0, 0, 0, true},
        {"a good moment to ask, left from the last game", 3, 1, 1, 0, true},
        {"asked in the menu before the game: no second check in the game", 13, 0, 0, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int laterAfter = -1;
        const Replay game = Record(
            77,
            [&](engine::World& w) {
                w.prefs().SetInt(Rate::kCounterKey, c.counter);
                w.prefs().SetInt(Rate::kLaterKey, c.later);
                w.prefs().SetInt(Rate::kGoodTimeKey, c.goodTime);
            },
            c.menuFrames, [&](engine::World& w) { laterAfter = w.prefs().GetInt(Rate::kLaterKey, -1); });
        ASSERT_TRUE(game.start.has_value());
        EXPECT_EQ(game.start->preferences.at(Rate::kCounterKey), c.menuFrames > 0 ? c.counter + 1 : c.counter);
        EXPECT_EQ(game.start->rateCheckIn.has_value(), c.menuFrames == 0);
        if (c.prompted) EXPECT_EQ(laterAfter, 1) << "the recorded player answered the prompt";
        else EXPECT_EQ(laterAfter, c.later) << "no prompt in the recorded game";

        const content::ReplayVerdict v = content::VerifyReplay(WriteReplay(game));
        EXPECT_TRUE(v.ok) << v.reason;
        EXPECT_EQ(v.score, game.finalScore);
        if (c.prompted) {
            // Without what it began on the answer lands on the field.
            Replay bare = game;
            bare.start.reset();
            EXPECT_FALSE(content::VerifyReplay(bare).ok);
        }
    }
}

TEST(ReplayTest, AReplayOfAnotherVersionOrAnUnfinishedGameIsNotPlayed) {
    Replay other = RecordedGame();
    other.gameVersion = "0.0.1";
    Replay unfinished = RecordedGame();
    unfinished.finished = false;
    for (const Replay* r : {&other, &unfinished}) {
        const content::ReplayVerdict v = content::VerifyReplay(*r);
        EXPECT_FALSE(v.ok);
        EXPECT_EQ(v.divergedFrame, -1);
        EXPECT_EQ(v.frames, 0);
    }
    EXPECT_NE(content::VerifyReplay(other).reason.find("recorded by game version 0.0.1"), std::string::npos);
    const content::ReplayVerdict garbage = content::VerifyReplay(std::vector<std::uint8_t>{1, 2, 3});
    EXPECT_NE(garbage.reason.find("unreadable replay: not a replay"), std::string::npos) << garbage.reason;
}

TEST(ReplayArchiveTest, KeepsTheLastGamesAndTheBestOne) {
    const auto dir = std::filesystem::temp_directory_path() / ("bulwark-replays-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    const content::ReplayArchive archive(dir);
    auto score = [](const std::filesystem::path& file) {
        const ReplayReading r = content::ReplayArchive::Read(file);
        return r.ok ? r.replay.finalScore : -1;
    };
    std::string error;
    for (int s : {10, 50, 20, 5, 60, 30, 40}) {
        Replay r;
        r.finished = true;
        r.finalScore = s;
        ASSERT_TRUE(archive.Keep(r, error)) << error;
    }
    const int newestFirst[] = {40, 30, 60, 5, 20};
    for (int n = 1; n <= content::ReplayArchive::kKeptGames; ++n) EXPECT_EQ(score(archive.LastPath(n)), newestFirst[n - 1]);
    EXPECT_FALSE(std::filesystem::exists(archive.LastPath(content::ReplayArchive::kKeptGames + 1)));
    EXPECT_EQ(score(archive.BestPath()), 60);

    // A damaged best gives way to the next game; a file too large is refused unread.
    std::ofstream(archive.BestPath(), std::ios::trunc) << "BWRP damaged";
    Replay small;
    small.finished = true;
    small.finalScore = 1;
    ASSERT_TRUE(archive.Keep(small, error)) << error;
    EXPECT_EQ(score(archive.BestPath()), 1);
    const auto huge = dir / "huge.bwreplay";
    std::ofstream(huge).close();
    std::filesystem::resize_file(huge, Replay::kMaxBytes + 1);
    const ReplayReading tooLarge = content::ReplayArchive::Read(huge);
    EXPECT_FALSE(tooLarge.ok);
    EXPECT_NE(tooLarge.error.find("more than a replay may be"), std::string::npos) << tooLarge.error;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_NE(entry.path().extension(), ".part") << "no half-written file is left";
    std::filesystem::remove_all(dir);
}
