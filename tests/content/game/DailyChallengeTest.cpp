// The daily challenge: every player on the same UTC day gets the same board, whatever
// their run's seed or time zone; another day gives another; its scores go to the day's
// board; PLAY afterwards is an ordinary game again.
#include "content/game/DailyChallenge.h"
#include "content/game/GameScene.h"
#include "content/menu/MainMenuScene.h"
#include "content/replay/ReplayRecorder.h"
#include "content/Scenes.h"
#include "content/Systems.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/services/GameService.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIText.h"
#include "game/GameStateManager.h"
#include "game/ScoreManager.h"
#include "services/SocialManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace bulwark;
using State = GameStateManager::GameState;
using content::DailyChallenge;

namespace {

// Player drives its world directly and not through TestWorld, so it brings its own fixed step of a
// sixtieth of a second.
constexpr float kFrame = 1.0f / 60.0f;

engine::Clock::TimePoint At(int year, unsigned month, unsigned day, int hour, int minute) {
    using namespace std::chrono;
    // The parameters hide the chrono types of the same names, hence the full qualification. The
    // result is a UTC moment; a player's offset is given to the clock separately.
    return sys_days{year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}} +
           hours{hour} + minutes{minute};
}

// A player's launch at a moment of their clock (its UTC offset given too), with its own
// run seed, signed in to a game service that records what it is told.
struct Player {
    // Each player owns a complete world, so several launches with different clocks and seeds can
    // run side by side in one test without sharing state.
    engine::World world;
    // Shared with the world, so a test can read the reports here while the game writes them.
    std::shared_ptr<engine::RecordingGameService> service = std::make_shared<engine::RecordingGameService>();

    Player(engine::Clock::TimePoint now, int offsetHours, std::uint64_t runSeed) {
        // Seed, clock, service and preferences are all set before the systems and the menu, which
        // may read them as they start.
        world.random().SetRunSeed(runSeed);
        world.services().clock = std::make_shared<engine::ManualClock>(now, std::chrono::hours{offsetHours});
        service->signedIn = true;
        world.services().gameService = service;
        // Marks a returning player: the sign-in card would otherwise lie over the menu buttons
        // that Tap presses.
        world.prefs().SetInt(SocialManager::kFirstSignInKey, 0);
        content::InstallSystems(world, nullptr, engine::AudioMode::None);
        content::RegisterScenes(world);
        EXPECT_TRUE(world.LoadSceneNow(content::kMainMenuScene));
        Frames(2);
    }
    // The callback runs in each of the n frames, after BeginFrame and before the world's own
    // frame, so its input counts for that frame.
    void Frames(int n, const std::function<void(engine::Input&)>& input = {}) {
        for (int i = 0; i < n; ++i) {
            world.input().BeginFrame();
            if (input) input(world.input());
            world.Frame(kFrame);
        }
    }
    // Press, release and one more frame for the scene change. It ends by requiring the game scene,
    // so it suits only buttons that start a game.
    void Tap(const char* name) {
        engine::GameObject* o = world.Find(name);
        ASSERT_NE(o, nullptr) << name;
        const engine::RectF r = o->GetComponent<engine::RectTransform>()->ScreenRect();
        Frames(1, [&](engine::Input& in) {
            in.SetPointerPosition({r.x + r.w / 2, r.y + r.h / 2});
            in.PressPointer();
        });
        Frames(1, [](engine::Input& in) { in.ReleasePointer(); });
        Frames(1);
        ASSERT_EQ(world.activeSceneName(), content::kGameScene);
    }
    // Without a manager it answers SpawnEnemies, a state that NextWave's loop keeps waiting in, so
    // a scene still starting up is not taken for a finished turn.
    State state() const {
        const auto* gsm = world.Instance<GameStateManager>();
        return gsm ? gsm->currentGameState : State::SpawnEnemies;
    }
    // One volley up the field, then until the next turn: the wave that came in.
    std::uint32_t NextWave() {
        Frames(70);
        // Every player aims at the same field point, so a difference between their waves comes
        // from the seeds and not from the shot.
        const engine::Vec2 at = engine::Camera::Main(world)->WorldToScreen({1, 8, 0});
        Frames(1, [&](engine::Input& in) {
            in.SetPointerPosition(at);
            in.PressPointer();
        });
        Frames(1, [](engine::Input& in) { in.ReleasePointer(); });
        // Bounded at 18000 frames, 300 seconds of game time, so a stuck turn fails and does not
        // hang. GameOver also ends the wait, and the expectation below then reports it.
        for (int i = 0; i < 60 * 300 && state() != State::ChooseDirection && state() != State::GameOver; ++i) Frames(1);
        EXPECT_EQ(state(), State::ChooseDirection);
        // Boils the game's state down to one number, which is how whole waves are compared between
        // players.
        return content::ReplayRecorder::Checkpoint(world, 0).signature;
    }
    const std::string& board() const { return world.Instance<ScoreManager>()->leaderboardID; }
};

} // namespace

TEST(DailyChallengeTest, DaysAreUtcDaysAndTheirBoardsNameThem) {
    struct Case {
        engine::Clock::TimePoint at;
        const char* board;
    };
    // The first and last minutes of 26 December share a board and the next minute starts another.
    // The leap day and the first day of the epoch check the calendar arithmetic.
    const Case cases[] = {
        {At(2026, 12, 26, 0, 0), "daily-2026-12-26"},
        {At(2026, 12, 26, 23, 59), "daily-2026-12-26"},
        {At(2026, 12, 27, 0, 0), "daily-2026-12-27"},
        {At(2028, 2, 29, 12, 0), "daily-2028-02-29"},
        {At(1970, 1, 1, 0, 0), "daily-1970-01-01"},
    };
    for (const Case& c : cases) {
        const std::int64_t day = DailyChallenge::DayOf(c.at);
        EXPECT_EQ(DailyChallenge::BoardOf(day), c.board);
        // The name must lead back to the same day number, so a board can be recognised from its
        // name alone.
        EXPECT_EQ(DailyChallenge::DayOfBoard(c.board), day) << c.board;
    }
    // Near misses give no day: a date that does not exist, a month without its leading zero, a
    // trailing letter, a missing date. The ordinary board is told apart the same way.
    for (const char* other : {"bulwark.highscores", "daily-2026-02-30", "daily-2026-1-05", "daily-2026-12-26x", "daily-"})
        EXPECT_FALSE(DailyChallenge::DayOfBoard(other).has_value()) << other;
}

TEST(DailyChallengeTest, PlayersOnOneUtcDayShareTheWavesAndAnotherDayDiffers) {
    engine::LogCapture quiet;
    // Early in Berlin and late in New York, on the same UTC day; then the next UTC day.
    Player early(At(2026, 12, 26, 0, 30), 1, 11);
    Player late(At(2026, 12, 26, 23, 10), -5, 987654);
    // Shares early's run seed and UTC offset, so only the day can explain a difference between the
    // two. Early and late are the opposite: seeds and offsets differ, 01:30 against 18:10 local
    // time, and only the UTC day is shared.
    Player tomorrow(At(2026, 12, 27, 0, 5), 1, 11);
    for (Player* p : {&early, &late, &tomorrow}) p->Tap("DailyButton");

    // Compared before the waves, so a failure shows whether the seed or the spawning is at fault.
    EXPECT_EQ(early.world.random().gameSeed(), late.world.random().gameSeed());
    EXPECT_NE(early.world.random().gameSeed(), tomorrow.world.random().gameSeed());
    EXPECT_EQ(early.board(), "daily-2026-12-26");
    EXPECT_EQ(late.board(), "daily-2026-12-26");
    EXPECT_EQ(tomorrow.board(), "daily-2026-12-27");
    EXPECT_EQ(early.world.Find(content::kDailyLabel)->GetComponent<engine::UIText>()->text(), "DAILY 2026-12-26");

    const std::uint32_t wave = early.NextWave();
    EXPECT_EQ(late.NextWave(), wave) << "the same day, the same wave";
    EXPECT_NE(tomorrow.NextWave(), wave) << "another day, another wave";

    // The day's scores went to the day's board, and only there.
    ASSERT_FALSE(early.service->reports.empty());
    // The check above that there are reports keeps this loop from passing on an empty list.
    for (const auto& r : early.service->reports) EXPECT_EQ(r.board, "daily-2026-12-26");
}

TEST(DailyChallengeTest, PlayAfterTheDailyIsAnOrdinaryGameAgain) {
    engine::LogCapture quiet;
    Player a(At(2026, 12, 26, 9, 0), 0, 5);
    a.Tap("DailyButton");
    // Copied now, because starting the next game sets a new seed.
    const std::uint64_t daily = a.world.random().gameSeed();
    a.world.LoadScene(content::kMainMenuScene);
    // Gives the requested scene change time to happen, so that the menu's buttons exist when Tap
    // looks for them.
    a.Frames(3);
    a.Tap("PlayButton");
    EXPECT_NE(a.world.random().gameSeed(), daily);
    EXPECT_EQ(a.board(), "bulwark.highscores");
    // The label object is there in an ordinary game too; only its text is empty.
    EXPECT_EQ(a.world.Find(content::kDailyLabel)->GetComponent<engine::UIText>()->text(), "");
}
