// Our local game service against a real SQLite file in a temporary folder.
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/services/Clock.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "services/Achievements.h"
#include "services/AchievementsScreen.h"
#include "services/LeaderboardScreen.h"
#include "services/LocalGameService.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bulwark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class LocalService : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "bulwark-gs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        clock_ = std::make_shared<engine::ManualClock>(std::chrono::sys_days{std::chrono::year{2026} / 12 / 24});
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path File() const { return dir_ / "gameservice.sqlite"; }
    std::unique_ptr<LocalGameService> Make() { return std::make_unique<LocalGameService>(world_, File(), clock_); }
    // Pumps until the sign-in answers (the worker needs a moment); the answer.
    static bool SignIn(LocalGameService& s) {
        int answer = -1;
        s.SignIn([&](bool ok) { answer = ok; });
        EXPECT_EQ(answer, -1) << "never answered inside the call";
        for (int i = 0; i < 1000 && answer < 0; ++i) {
            s.Pump();
            if (answer < 0) std::this_thread::sleep_for(5ms);
        }
        return answer == 1;
    }
    static int Count(const fs::path& file) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* s = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM scores", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
        EXPECT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
        sqlite3_finalize(s);
        sqlite3_close(db);
        return n;
    }

    fs::path dir_;
    engine::World world_;  // where the screens would be: none here
    std::shared_ptr<engine::ManualClock> clock_;
};

TEST_F(LocalService, KeepsOneEntryPerPlayAndTheNameAsTyped) {
    {
        auto s = Make();
        s->SetPlayerName("O'Neil\"); DROP--");
        ASSERT_TRUE(SignIn(*s));
        s->ReportScore(0, "main", 1);
        s->ReportScore(120, "main", 1);
        s->ReportScore(90, "main", 1);  // the higher stays
        s->ReportScore(300, "main", 2);
        s->ReportScore(50, "other", 2);
    }
    auto s = Make();
    EXPECT_TRUE(s->TopScores("").empty()) << "signed out: nothing";
    ASSERT_TRUE(SignIn(*s));
    EXPECT_EQ(s->PlayerName(), "O'Neil\"); DROP--") << "the stored profile";
    const auto main = s->TopScores("main");
    ASSERT_EQ(main.size(), 2u);
    EXPECT_EQ(main[0].score, 300);
    EXPECT_EQ(main[1].score, 120);
    EXPECT_EQ(main[1].date, "2026-12-24");
    EXPECT_EQ(main[1].name, "O'Neil\"); DROP--");
    EXPECT_EQ(s->TopScores("").size(), 3u);
}

TEST_F(LocalService, NamesAreCleanedForKeepingAndShowing) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    for (const Case& c : {Case{"", "Player"}, Case{"   ", "Player"}, Case{"  Ann  ", "Ann"},
                          Case{"A\nB\tC\x1b[31m\x7f", "ABC[31m"}, Case{"\xC2\x85zed", "zed"},
                          Case{"J\xC3\xBCrgen", "J\xC3\xBCrgen"}, Case{"bad\xFF\xC3", "bad"},
                          Case{"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
                          Case{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                               "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                               "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                               "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"}})
        EXPECT_EQ(LocalGameService::CleanName(c.typed), c.kept) << c.typed;
}

TEST_F(LocalService, SignInFailsWhileAnotherProgramHoldsTheDatabase) {
    { auto s = Make(); ASSERT_TRUE(SignIn(*s)); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto s = Make();
    engine::LogCapture log;
    EXPECT_FALSE(SignIn(*s));
    EXPECT_FALSE(s->IsSignedIn());
    EXPECT_TRUE(log.Contains("game service: sign-in failed: database is locked"));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(SignIn(*s)) << "a retry once it is free";
}

TEST_F(LocalService, SignInFailsWhenTheDatabaseCannotBeOpenedOrFailureIsForced) {
    engine::LogCapture log;
    LocalGameService missing(world_, dir_ / "no-such-folder" / "gameservice.sqlite", clock_);
    EXPECT_FALSE(SignIn(missing));
    auto forced = Make();
    forced->forceSignInFailure = true;
    EXPECT_FALSE(SignIn(*forced));
    EXPECT_EQ(log.Count("game service: sign-in failed"), 2);
}

TEST_F(LocalService, DatabaseSurvivesAKillBetweenWrites) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        engine::LogCapture quiet;
        LocalGameService s(world_, File(), clock_);
        int answer = -1;
        s.SignIn([&](bool ok) { answer = ok; });
        while (answer < 0) {
            s.Pump();
            usleep(1000);
        }
        for (std::uint32_t play = 1;; ++play) {
            s.ReportScore(play, "main", play);
            const char done = 1;
            if (write(ready[1], &done, 1) != 1) _exit(1);  // one byte per committed score
        }
    }
    close(ready[1]);
    int committed = 0;
    char byte;
    while (committed < 20 && read(ready[0], &byte, 1) == 1) ++committed;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    while (read(ready[0], &byte, 1) == 1) ++committed;
    close(ready[0]);
    ASSERT_GE(committed, 20);
    const int stored = Count(File());
    EXPECT_GE(stored, committed) << "every acknowledged score is there";
    auto s = Make();
    ASSERT_TRUE(SignIn(*s)) << "and the database goes on working";
    s->ReportScore(7, "main", 1);
    EXPECT_EQ(Count(File()), stored + 1);
}

// The screens: top ten with ranks and the player's best marked; achievements locked or not.
TEST_F(LocalService, ScreensShowTheTopTenAndTheAchievements) {
    test::TestWorld t;
    auto& boardObject = t.world.CreateObject("Board");
    auto& board = boardObject.AddComponent<LeaderboardScreen>();
    for (int i = 0; i < 10; ++i) {
        LeaderboardScreen::Row row;
        auto text = [&] { return engine::Ref<engine::UIText>(t.world.CreateObject("t").AddComponent<engine::UIText>()); };
        row.background = &t.world.CreateObject("bg").AddComponent<engine::UIImage>();
        row.rank = text();
        row.name = text();
        row.score = text();
        row.date = text();
        board.rows.push_back(row);
    }
    auto& achievementsScreen = t.world.CreateObject("Achievements").AddComponent<AchievementsScreen>();
    for (std::size_t i = 0; i < std::size(achievements::kAll); ++i)
        achievementsScreen.rows.push_back({&t.world.CreateObject("b").AddComponent<engine::UIImage>(),
                                           &t.world.CreateObject("t").AddComponent<engine::UIText>(),
                                           &t.world.CreateObject("d").AddComponent<engine::UIText>()});
    t.Frames(1);

    auto s = std::make_unique<LocalGameService>(t.world, File(), clock_);
    ASSERT_TRUE(SignIn(*s));
    s->SetPlayerName("Someone");
    for (std::uint32_t play = 1; play <= 6; ++play) s->ReportScore(play * 100, "main", play);
    s->SetPlayerName("Me");
    for (std::uint32_t play = 7; play <= 12; ++play) s->ReportScore(play * 10, "main", play);
    s->ShowLeaderboards("main");
    EXPECT_EQ(board.rows[0].rank->text(), "1");
    EXPECT_EQ(board.rows[0].score->text(), "600");
    EXPECT_EQ(board.rows[5].name->text(), "Me");
    EXPECT_EQ(board.rows[5].score->text(), "120");
    EXPECT_EQ(board.rows[9].rank->text(), "10");
    EXPECT_EQ(board.rows[9].score->text(), "90");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(board.rows[i].background->color == board.highlightColor, i == 5) << "row " << i;

    s->UnlockAchievement(achievements::kTenGames);
    s->UnlockAchievement(achievements::kTenGames);
    s->ShowAchievements();
    for (std::size_t i = 0; i < std::size(achievements::kAll); ++i) {
        const bool unlocked = achievements::kAll[i].id == achievements::kTenGames;
        const auto& row = achievementsScreen.rows[i];
        EXPECT_EQ(row.badge->color == achievementsScreen.unlockedBadge, unlocked);
        EXPECT_EQ(row.detail->text().find("Unlocked 2026-12-24") != std::string::npos, unlocked);
    }
    EXPECT_EQ(s->Unlocked().size(), 1u);
}

} // namespace
} // namespace bulwark
