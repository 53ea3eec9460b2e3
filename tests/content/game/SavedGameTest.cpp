// The saved game: a game left after a turn and resumed in a new launch goes on exactly
// as the one that was never left; a save that cannot be read is moved aside and the
// menu offers a new game; a finished game leaves no save.
#include "content/autoplay/AutoPlayer.h"
#include "content/game/GameSaver.h"
#include "content/game/GameScene.h"
#include "content/menu/MainMenuScene.h"
#include "content/replay/ReplayRecorder.h"
#include "content/replay/ReplayVerifier.h"
#include "content/game/SaveStore.h"
#include "content/Scenes.h"
#include "content/Systems.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/render/Camera.h"
#include "engine/ui/UIText.h"
#include "game/FieldManager.h"
#include "game/GameStateManager.h"
#include "game/ScoreManager.h"
#include "services/GameTally.h"
#include "services/LocalGameService.h"
#include "services/SocialManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace bulwark;
using State = GameStateManager::GameState;
namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A data folder that lives as long as the test.
struct DataFolder {
    fs::path path;
    DataFolder() {
        std::string pattern = (fs::temp_directory_path() / "bulwark-save-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~DataFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path save() const { return path / content::SaveStore::kFileName; }
    int MovedAside() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(path)) {
            const std::string name = e.path().filename().string();
            const bool journal = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
            if (!journal && name.rfind(std::string(content::SaveStore::kFileName) + ".corrupt-", 0) == 0) ++n;
        }
        return n;
    }
};

// One launch of the game on a data folder, from the main menu.
struct Launch {
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    content::ReplayRecorder recorder;
    std::shared_ptr<LocalGameService> service;  // SignIn's
    fs::path dataDir;

    Launch(const fs::path& dataDir, std::uint64_t seed) : dataDir(dataDir) {
        engine::RunConfig config;
        config.dataDir = dataDir;
        world->Configure(config);
        world->prefs().SetInt(SocialManager::kFirstSignInKey, 0);  // a returning player: no invitation
        world->random().SetRunSeed(seed);
        content::InstallSystems(*world, nullptr, engine::AudioMode::None);
        content::RegisterScenes(*world);
        EXPECT_TRUE(world->LoadSceneNow(content::kMainMenuScene));
        Frame();  // the layout is made in the first frame
        Frame();
    }
    void Frame(const std::function<void(engine::Input&)>& input = {}) {
        world->input().BeginFrame();
        if (input) input(world->input());
        recorder.BeforeFrame(*world, kFrame);
        world->Frame(kFrame);
        recorder.AfterFrame(*world);
    }
    bool Tap(const char* name) {
        engine::GameObject* o = world->Find(name);
        auto* rect = o ? o->GetComponent<engine::RectTransform>() : nullptr;
        if (!rect) return false;
        const engine::RectF r = rect->ScreenRect();
        Frame([&](engine::Input& in) {
            in.SetPointerPosition({r.x + r.w / 2, r.y + r.h / 2});
            in.PressPointer();
        });
        Frame([](engine::Input& in) { in.ReleasePointer(); });
        return true;
    }
    State state() const {
        const auto* gsm = world->Instance<GameStateManager>();
        return gsm ? gsm->currentGameState : State::SpawnEnemies;
    }
    ReplayCheckpoint Check() const { return content::ReplayRecorder::Checkpoint(*world, 0); }
    // The game service on the data folder, signed in.
    bool SignIn() {
        service = std::make_shared<LocalGameService>(*world, dataDir / "gameservice.sqlite", world->services().clock);
        world->services().gameService = service;
        bool done = false;
        service->SignIn([&](bool) { done = true; });
        for (int i = 0; i < 1000 && !done; ++i) {
            Frame();
            if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return service->IsSignedIn();
    }

    // The same turn whoever plays it: wait for the slides, aim at a fixed field point,
    // release, and run until the next turn begins or the game ends.
    void PlayScriptedTurn(engine::Vec3 aimAt) {
        for (int i = 0; i < 70; ++i) Frame();
        const engine::Vec2 at = engine::Camera::Main(*world)->WorldToScreen(aimAt);
        Frame([&](engine::Input& in) {
            in.SetPointerPosition(at);
            in.PressPointer();
        });
        Frame([](engine::Input& in) { in.ReleasePointer(); });
        for (int i = 0; i < 60 * 300 && state() != State::ChooseDirection && state() != State::GameOver; ++i) Frame();
    }
};

// Autoplays a game from the menu until `turns` turns have been saved; false when the
// game ended first.
bool PlayUntilSaved(Launch& launch, int turns) {
    content::AutoPlayer::Settings settings;
    content::AutoPlayer player(1, settings);
    int saved = 0;
    const GameStateManager* game = nullptr;
    State last = State::ChooseDirection;
    for (long frame = 0; frame < 400'000; ++frame) {
        launch.Frame([&](engine::Input& in) { player.Feed(*launch.world, in); });
        const State now = launch.state();
        if (const auto* gsm = launch.world->Instance<GameStateManager>(); gsm != game) {
            game = gsm;  // a game begins in ChooseDirection, with nothing saved yet
            last = now;
            continue;
        }
        if (game && now != last && now == State::ChooseDirection && ++saved == turns) {
            launch.Frame([](engine::Input& in) {
                if (in.PointerHeld()) in.ReleasePointer();
            });
            return launch.state() == State::ChooseDirection;
        }
        if (now == State::GameOver) return false;
        last = now;
    }
    return false;
}

// Autoplays the game in play to its end; its final score, or -1 when it did not end.
int PlayToTheEnd(Launch& launch) {
    content::AutoPlayer::Settings settings;
    content::AutoPlayer player(1, settings);
    for (long frame = 0; frame < 400'000; ++frame) {
        launch.Frame([&](engine::Input& in) { player.Feed(*launch.world, in); });
        if (launch.state() == State::GameOver) return launch.world->Instance<ScoreManager>()->score;
    }
    return -1;
}

// A save that holds together, written through the store.
content::SavedGame SmallGame() {
    content::SavedGame g;
    g.gameVersion = BULWARK_VERSION;
    g.turn = 4;
    g.gameSeed = 7;
    g.rules = {1, 2, 3, 4};
    g.score = 30;
    g.enemyLives = 4;
    g.ballCount = 6;
    g.gridX = 7;
    g.gridY = 10;
    for (int i = 0; i < 15 * 21; ++i) g.fieldOrder.push_back(i);
    for (int x = -7; x <= 7; ++x) g.objects.push_back({content::SavedObject::Kind::Block, x, 10, 2, 3, {float(x), 10, 0}, {float(x), 10, 0}, 1});
    g.objects.push_back({content::SavedObject::Kind::Pickup, 0, -10, 0, 0, {0, -11, 0}, {0, -10, 0}, 0.5f});
    return g;
}

void Sql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

} // namespace

TEST(SavedGameTest, AResumedGameGivesTheSameNextWaveAndScoreAsPlayingOn) {
    engine::LogCapture log;
    DataFolder data;
    constexpr std::uint64_t kSeed = 31;
    Launch first(data.path, kSeed);
    ASSERT_TRUE(PlayUntilSaved(first, 3)) << "the game ended before its fourth turn";
    const ReplayCheckpoint atSave = first.Check();
    const auto rulesAtSave = first.world->rules().state();
    ASSERT_TRUE(fs::exists(data.save()));

    // A second launch on the same folder, as after a kill: the menu offers the game.
    Launch second(data.path, kSeed + 1);
    ASSERT_NE(second.world->Find("ContinueButton"), nullptr);
    ASSERT_TRUE(second.Tap("ContinueButton"));
    second.Frame();  // the first frame of the resumed game
    ASSERT_EQ(second.world->activeSceneName(), content::kGameScene);
    EXPECT_TRUE(log.Contains("saved game: resumed at turn 4"));
    EXPECT_EQ(second.state(), State::ChooseDirection);
    EXPECT_EQ(second.Check().signature, atSave.signature) << "the field, the wave health and the balls";
    EXPECT_EQ(second.Check().score, atSave.score);
    EXPECT_EQ(second.world->time().timeScale(), 1.0f) << "a resumed game is not frozen";

    // The first launch catches up by the frame the second spent starting, then both play
    // the same two turns.
    first.Frame();
    EXPECT_EQ(second.world->rules().state(), first.world->rules().state());
    EXPECT_EQ(rulesAtSave, first.world->rules().state()) << "aiming draws nothing from the rules";
    for (const engine::Vec3 aim : {engine::Vec3{-3, 9, 0}, engine::Vec3{6, -4, 0}}) {
        first.PlayScriptedTurn(aim);
        second.PlayScriptedTurn(aim);
        EXPECT_EQ(second.state(), first.state());
        EXPECT_EQ(second.Check().score, first.Check().score);
        EXPECT_EQ(second.Check().signature, first.Check().signature) << "the next wave";
    }
    const auto* tallied = first.world->Instance<GameTally>();
    const auto* resumed = second.world->Instance<GameTally>();
    ASSERT_TRUE(tallied && resumed);
    EXPECT_GT(tallied->blocksDestroyed(), 0);
    EXPECT_EQ(resumed->blocksDestroyed(), tallied->blocksDestroyed()) << "the statistics count on";
    EXPECT_EQ(resumed->longestVolley(), tallied->longestVolley());

    // Its replay says it is no whole game, and the verifier takes it for no more.
    const Replay* replay = second.recorder.Current();
    ASSERT_NE(replay, nullptr);
    EXPECT_TRUE(replay->resumed);
    Replay ended = *replay;
    ended.finished = true;
    const content::ReplayVerdict verdict = content::VerifyReplay(WriteReplay(ended));
    EXPECT_FALSE(verdict.ok);
    EXPECT_NE(verdict.reason.find("not a whole game"), std::string::npos) << verdict.reason;
}

// Left after a few turns and finished in the next launch, a game is still one game: one
// entry on its board, at its final score, and one game in the statistics.
TEST(SavedGameTest, AGamePlayedInTwoLaunchesIsOneEntryAndOneGame) {
    engine::LogCapture log;
    DataFolder data;
    {
        Launch first(data.path, 41);
        ASSERT_TRUE(first.SignIn());
        ASSERT_TRUE(PlayUntilSaved(first, 3)) << "the game ended before its fourth turn";
        ASSERT_EQ(first.service->TopScores("").size(), 1u) << "its score so far is on the board";
    }
    Launch second(data.path, 42);
    ASSERT_TRUE(second.SignIn());
    ASSERT_TRUE(second.Tap("ContinueButton"));
    second.Frame();
    ASSERT_TRUE(log.Contains("saved game: resumed at turn 4"));
    const int score = PlayToTheEnd(second);
    ASSERT_GE(score, 0) << "the game never ended";
    second.Frame();
    const auto entries = second.service->TopScores("");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].score, score);
    const auto statistics = second.service->PlayerStatistics();
    ASSERT_TRUE(statistics.has_value());
    EXPECT_EQ(statistics->games, 1);
    EXPECT_EQ(statistics->best, score);
}

TEST(SavedGameTest, AFinishedGameOrANewOneLeavesNoSaveBehind) {
    engine::LogCapture log;
    DataFolder data;
    {
        Launch launch(data.path, 5);
        ASSERT_TRUE(PlayUntilSaved(launch, 1));
        EXPECT_TRUE(launch.world->Instance<content::GameSaver>()->HasSavedGame());
        auto* gsm = launch.world->Instance<GameStateManager>();
        gsm->SetGameState(State::GameOver);
        EXPECT_FALSE(launch.world->Instance<content::GameSaver>()->HasSavedGame()) << "erased at the end";
    }
    {
        content::SaveStore store(data.save());
        ASSERT_TRUE(store.Write(SmallGame()));
    }
    Launch launch(data.path, 6);
    ASSERT_NE(launch.world->Find("ContinueButton"), nullptr);
    ASSERT_TRUE(launch.Tap("PlayButton"));
    launch.Frame();
    EXPECT_EQ(launch.world->activeSceneName(), content::kGameScene);
    EXPECT_FALSE(launch.world->Instance<content::GameSaver>()->HasSavedGame()) << "a new game gives the old one up";
}

TEST(SavedGameTest, ASaveThatCannotBeReadIsMovedAsideAndTheMenuOffersANewGame) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        const char* says;
    };
    const Case cases[] = {
        {"garbage",
         [](const fs::path& f) {
             fs::remove(f);
             std::ofstream(f, std::ios::binary) << std::string(3000, '\x5a');
         },
         "moved it to"},
        {"from a newer version",
         [](const fs::path& f) {
             Sql(f, ("PRAGMA user_version = " + std::to_string(content::SaveStore::kVersion + 1)).c_str());
         },
         "newer version"},
        {"half a file",
         [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); },
         "moved it to"},
        {"a value of another type", [](const fs::path& f) { Sql(f, "UPDATE game SET score = 'lots'"); }, "wrong type"},
        {"an object off the grid", [](const fs::path& f) { Sql(f, "UPDATE objects SET x = 99 WHERE seq = 0"); },
         "outside the grid"},
        {"a game id not ours", [](const fs::path& f) { Sql(f, "UPDATE game SET game_id = 'x''; --'"); },
         "id is not one of ours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        DataFolder data;
        {
            content::SavedGame big = SmallGame();
            // Enough rows that half the file cuts into them.
            for (int y = -9; y <= 9; ++y)
                for (int x : {-7, 7}) big.objects.push_back({content::SavedObject::Kind::Block, x, y, 1, 1, {}, {}, 1});
            content::SaveStore store(data.save());
            ASSERT_TRUE(store.Write(big));
        }
        ASSERT_FALSE(fs::exists(data.save().string() + "-wal")) << "the closed store left its log in the file";
        c.damage(data.save());

        Launch launch(data.path, 9);
        EXPECT_EQ(launch.world->Find("ContinueButton"), nullptr);
        engine::GameObject* play = launch.world->Find("PlayButton");
        ASSERT_NE(play, nullptr);
        const auto* caption = play->GetComponentInChildren<engine::UIText>();
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), "PLAY");
        EXPECT_EQ(data.MovedAside(), 1);
        EXPECT_TRUE(log.Contains(c.says)) << "no line saying why";
        EXPECT_TRUE(log.Contains("a new game starts instead"));
        ASSERT_TRUE(launch.Tap("PlayButton"));
        launch.Frame();
        EXPECT_EQ(launch.world->activeSceneName(), content::kGameScene);
        EXPECT_EQ(launch.state(), State::ChooseDirection);
    }
}

TEST(SavedGameTest, ASaveThatCannotBeMadeIsToldOnceAndTheGamePlaysOn) {
    engine::LogCapture log;
    DataFolder data;
    fs::create_directory(data.save());  // a folder where the file would go
    Launch launch(data.path, 12);
    EXPECT_EQ(launch.world->Find("ContinueButton"), nullptr);
    ASSERT_TRUE(PlayUntilSaved(launch, 3)) << "the game went on through its turns";
    EXPECT_EQ(log.Count("games are not saved"), 1);
    EXPECT_TRUE(fs::is_directory(data.save())) << "left as it was";
}

TEST(SavedGameTest, ASaveThatDoesNotFitTheFieldStartsANewGameInstead) {
    engine::LogCapture log;
    DataFolder data;
    {
        content::SavedGame other = SmallGame();
        other.gridX = 6;  // a narrower field than this game's
        other.fieldOrder.resize(13 * 21);
        std::erase_if(other.objects, [](const content::SavedObject& o) { return o.x < -6 || o.x > 6; });
        content::SaveStore store(data.save());
        ASSERT_TRUE(store.Write(other));
    }
    Launch launch(data.path, 3);
    ASSERT_TRUE(launch.Tap("ContinueButton"));
    launch.Frame();
    ASSERT_EQ(launch.world->activeSceneName(), content::kGameScene);
    EXPECT_TRUE(log.Contains("saved game: cannot be resumed (saved on a grid of another size); a new game starts instead"));
    EXPECT_EQ(launch.state(), State::ChooseDirection);
    EXPECT_EQ(launch.world->Instance<ScoreManager>()->score, 0);
    EXPECT_EQ(launch.world->Instance<FieldManager>()->allBricks.size(), 68u) << "a new game's border";
    EXPECT_FALSE(launch.world->Instance<content::GameSaver>()->HasSavedGame());
}

// Saves of older formats resume: without the statistics counts (format 1) none are
// counted before; without the game's id (formats 1 and 2) the game gets a new one. The
// next turn is saved in the current format.
TEST(SavedGameTest, ASaveOfAnOlderFormatResumesAndTakesTheNextTurnInTheNewOne) {
    struct Case {
        int format;
        const char* drop;
        std::int32_t blocksRead;
    };
    const Case cases[] = {
        {1, "ALTER TABLE game DROP COLUMN blocks; ALTER TABLE game DROP COLUMN longest_volley;"
            " ALTER TABLE game DROP COLUMN game_id;", 0},
        {2, "ALTER TABLE game DROP COLUMN game_id;", 9},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        DataFolder data;
        content::SavedGame game = SmallGame();
        game.blocksDestroyed = 9;
        game.longestVolley = 4;
        game.gameId = "0123456789abcdef0123456789abcdef";
        {
            content::SaveStore store(data.save());
            ASSERT_TRUE(store.Write(game));
        }
        Sql(data.save(), (std::string(c.drop) + " PRAGMA user_version = " + std::to_string(c.format)).c_str());
        content::SaveStore store(data.save());
        const std::optional<content::SavedGame> read = store.Load();
        ASSERT_TRUE(read.has_value()) << "format " << c.format;
        EXPECT_TRUE(store.movedAside().empty()) << "format " << c.format;
        EXPECT_EQ(read->score, game.score);
        EXPECT_EQ(read->objects, game.objects);
        EXPECT_EQ(read->blocksDestroyed, c.blocksRead) << "format " << c.format;
        EXPECT_EQ(read->gameId, "") << "format " << c.format;
        game.turn = 5;
        EXPECT_TRUE(store.Write(game)) << "format " << c.format;
        const std::optional<content::SavedGame> again = content::SaveStore(data.save()).Load();
        ASSERT_TRUE(again.has_value()) << "format " << c.format;
        EXPECT_EQ(again->blocksDestroyed, 9);
        EXPECT_EQ(again->gameId, game.gameId);
    }
}

// Two instances on one data folder, both making the save at once: neither may find the
// other's half-made file and move it aside as damaged.
TEST(SavedGameTest, TwoInstancesMakingTheSaveAtOnceLeaveItWhole) {
    engine::LogCapture log;
    for (int round = 0; round < 40; ++round) {
        DataFolder data;
        bool written[2] = {false, false};
        auto write = [&](int i) {
            content::SaveStore store(data.save());
            written[i] = store.Write(SmallGame());
        };
        std::thread first(write, 0), second(write, 1);
        first.join();
        second.join();
        ASSERT_TRUE(written[0] && written[1]) << "round " << round;
        std::string said;
        for (const auto& line : log.Lines()) said += line.text + "\n";
        ASSERT_EQ(data.MovedAside(), 0) << "round " << round << ": " << said;
        content::SaveStore store(data.save());
        ASSERT_TRUE(store.Load().has_value()) << "round " << round;
    }
}
