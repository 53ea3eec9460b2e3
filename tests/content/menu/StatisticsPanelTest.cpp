// The statistics panel from the menu: a game played to its end is counted by the local
// game service, and the panel shows its figures; signed out it says how to keep them.
#include "content/autoplay/AutoPlayer.h"
#include "content/menu/MainMenuScene.h"
#include "content/Scenes.h"
#include "content/Systems.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/services/Clock.h"
#include "engine/services/GameService.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIText.h"
#include "game/GameStateManager.h"
#include "game/ScoreManager.h"
#include "services/GameTally.h"
#include "services/LocalGameService.h"
#include "services/SocialManager.h"
#include "services/StatisticsScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace bulwark;
namespace fs = std::filesystem;
using State = GameStateManager::GameState;

namespace {

// The fixture runs a whole game world without audio, its LocalGameService keeping a database in a
// fresh temporary folder, so no test sees figures left by another. Tests step the world by hand at
// 1/60 s a frame, tap widgets by name and read the panel's texts back. The service is held both
// here and in the world's services, so a test can put another in the world while this one stays
// alive.
struct StatisticsPanel : ::testing::Test {
    fs::path dir;
    engine::World world;
    std::shared_ptr<LocalGameService> service;
    engine::LogCapture quiet;

    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a writable string, and `dir` can be taken
        // from it only after the call.
        std::string pattern = (fs::temp_directory_path() / "bulwark-stats-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        world.random().SetRunSeed(77);
        // Marks a returning player; on a first start the sign-in invitation would lie over the
        // menu and take the taps.
        world.prefs().SetInt(SocialManager::kFirstSignInKey, 0);
        service = std::make_shared<LocalGameService>(world, dir / "gameservice.sqlite", world.services().clock);
        world.services().gameService = service;
        content::InstallSystems(world, nullptr, engine::AudioMode::None);
        content::RegisterScenes(world);
        ASSERT_TRUE(world.LoadSceneNow(content::kMainMenuScene));
        Frames(2);
    }
    void TearDown() override {
        // Both references go before the folder is deleted, since the service's database lies in
        // it.
        world.services().gameService.reset();
        service.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.input().BeginFrame();
            world.Frame(1.0f / 60.0f);
        }
    }
    // The answer may come some frames later, so frames run until the callback sets `done`. The
    // sleeps give it real time: 1000 turns of 5 ms wait at least 5 seconds before giving up.
    void SignIn() {
        bool done = false;
        service->SignIn([&](bool) { done = true; });
        for (int i = 0; i < 1000 && !done; ++i) {
            Frames(1);
            if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(service->IsSignedIn());
    }
    // Press and release fall in separate frames, each opened by BeginFrame, so the UI sees the
    // pointer go down before it comes up.
    void Tap(const char* name) {
        engine::GameObject* o = world.Find(name);
        ASSERT_NE(o, nullptr) << name;
        const engine::RectF r = o->GetComponent<engine::RectTransform>()->ScreenRect();
        world.input().BeginFrame();
        world.input().SetPointerPosition({r.x + r.w / 2, r.y + r.h / 2});
        world.input().PressPointer();
        world.Frame(1.0f / 60.0f);
        world.input().BeginFrame();
        world.input().ReleasePointer();
        world.Frame(1.0f / 60.0f);
    }
    // A missing object, one without a UIText and a disabled text all read "(hidden)", so a
    // mistyped name does too. Scale and position are not looked at.
    std::string Text(const char* name) {
        engine::GameObject* o = world.Find(name);
        auto* t = o ? o->GetComponent<engine::UIText>() : nullptr;
        return t && t->enabled() ? t->text() : std::string("(hidden)");
    }
};

} // namespace

TEST_F(StatisticsPanel, AFinishedGameIsCountedAndShown) {
    SignIn();
    content::AutoPlayer::Settings settings;
    content::AutoPlayer player(1, settings);
    int score = -1;
    // Starting `score` at -1 lets a game that ends with 0 points stop the loop too. The limit is
    // about 6,667 seconds of game time.
    for (long frame = 0; frame < 400'000 && score < 0; ++frame) {
        world.input().BeginFrame();
        player.Feed(world, world.input());
        world.Frame(1.0f / 60.0f);
        const auto* gsm = world.Instance<GameStateManager>();
        if (gsm && gsm->currentGameState == State::GameOver) score = world.Instance<ScoreManager>()->score;
    }
    ASSERT_GE(score, 0) << "the game never ended";
    // Read before the menu is loaded in place of the finished game, to compare with the panel
    // later.
    const int blocks = world.Instance<GameTally>()->blocksDestroyed();
    EXPECT_GT(blocks, 0);

    world.LoadScene(content::kMainMenuScene);
    Frames(3);
    Tap("StatisticsButton");
    Frames(90);  // the panel flies in
    EXPECT_EQ(Text("StatisticsLabel1"), "Games played");
    EXPECT_EQ(Text("StatisticsValue1"), "1");
    EXPECT_EQ(Text("StatisticsValue2"), std::to_string(score));
    EXPECT_EQ(Text("StatisticsValue3"), std::to_string(score)) << "the average of one game";
    EXPECT_EQ(Text("StatisticsValue4"), std::to_string(blocks));
    EXPECT_EQ(Text("StatisticsNote"), "(hidden)");
    const engine::RectF card = world.Find("StatisticsCard")->GetComponent<engine::RectTransform>()->ScreenRect();
    EXPECT_GT(card.x + card.w / 2, 0) << "on screen";
}

TEST_F(StatisticsPanel, SignedOutItSaysHowToKeepThem) {
    Tap("StatisticsButton");
    Frames(90);
    EXPECT_EQ(Text("StatisticsNote"), StatisticsScreen::kNoStatistics);
    EXPECT_EQ(Text("StatisticsValue1"), "(hidden)");
}

// The service is swapped after SetUp has loaded the menu, so the note must come from the one in
// place when the panel opens.
TEST_F(StatisticsPanel, ASignedInServiceThatKeepsNoneSaysSo) {
    auto recording = std::make_shared<engine::RecordingGameService>();
    recording->signedIn = true;
    world.services().gameService = recording;
    Tap("StatisticsButton");
    Frames(90);
    EXPECT_EQ(Text("StatisticsNote"), StatisticsScreen::kNotKept);
}
