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
#include "tests/RunTogether.h"
#include "tests/TestWorld.h"
#include "tests/services/LeaderboardFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bulwark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets its own temporary folder and a clock standing at 2026-12-24, the date the
// expected rows carry. A service that is destroyed and made again on the same file plays the next
// run of the game.
class LocalService : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "bulwark-gs-XXXXXX").string();
        // mkdtemp writes the real folder name over the X's in place, so it needs the string's own
        // buffer, and the pattern is the folder's path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        clock_ = std::make_shared<engine::ManualClock>(std::chrono::sys_days{std::chrono::year{2026} / 12 / 24});
    }
    void TearDown() override {
        // With an error code remove_all does not throw when something cannot be deleted.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path File() const { return dir_ / "gameservice.sqlite"; }
    std::unique_ptr<LocalGameService> Make() { return std::make_unique<LocalGameService>(world_, File(), clock_); }
    // Pumps until the sign-in answers (the worker needs a moment); the answer.
    static bool SignIn(LocalGameService& s) {
        // -1 means no answer yet, 0 a failure and 1 a success.
        int answer = -1;
        s.SignIn([&](bool ok) { answer = ok; });
        EXPECT_EQ(answer, -1) << "never answered inside the call";
        // Waits about five seconds at most (1000 rounds of 5 ms). A sign-in that never answers
        // then counts as failed.
        for (int i = 0; i < 1000 && answer < 0; ++i) {
            s.Pump();
            if (answer < 0) std::this_thread::sleep_for(5ms);
        }
        return answer == 1;
    }
    // Reads the file over a connection of its own, so it sees what was really stored and not what
    // a service remembers. It gives the number of score rows, or -1 when the query fails.
    static int Count(const fs::path& file) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* s = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM scores", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        // On a sound database the integrity check yields the single row "ok".
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
        EXPECT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
        sqlite3_finalize(s);
        sqlite3_close(db);
        return n;
    }

    // Entries beside the file that were moved aside.
    int MovedAside() const {
        int n = 0;
        // A file moved aside can bring its -wal and -shm companions along. Those are left out, so
        // one event counts as one.
        for (const auto& e : fs::directory_iterator(dir_))
            n += e.path().filename().string().rfind("gameservice.sqlite.corrupt-", 0) == 0 &&
                 e.path().string().find("-wal") == std::string::npos && e.path().string().find("-shm") == std::string::npos;
        return n;
    }
    // sqlite3_open creates a file that is not there, so this can lay down an old book before the
    // first service as well as edit an existing one. The SQL may hold several statements.
    void Exec(const char* sql) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }
    // A leaderboard screen with ten rows of widgets in t's world.
    static LeaderboardScreen& Board(test::TestWorld& t) { return test::MakeLeaderboardScreen(t, 10); }
    static bool ErrorLogged(const engine::LogCapture& log) {
        for (const auto& line : log.Lines())
            if (line.level == engine::LogLevel::Error) return true;
        return false;
    }

    fs::path dir_;
    engine::World world_;  // where the screens would be: none here
    std::shared_ptr<engine::ManualClock> clock_;
};

void WriteBytes(const fs::path& file, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file when
    // this returns.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(LocalService, KeepsOneEntryPerGameAcrossRunsAndTheNameAsTyped) {
    {
        auto s = Make();
        // Quotes, a bracket and SQL words in the name: it comes back unchanged only if it is never
        // read as part of a statement.
        s->SetPlayerName("O'Neil\"); DROP--");
        ASSERT_TRUE(SignIn(*s));
        s->ReportScore(0, "main", "g1");
        s->ReportScore(120, "main", "g1");
        s->ReportScore(90, "main", "g1");  // the higher stays
        s->ReportScore(300, "main", "g2");
        s->ReportScore(50, "other", "g2");
    }
    auto s = Make();
    EXPECT_TRUE(s->TopScores("").empty()) << "signed out: nothing";
    ASSERT_TRUE(SignIn(*s));
    // This instance was given no name, so the name can only come from the file.
    EXPECT_EQ(s->PlayerName(), "O'Neil\"); DROP--") << "the stored profile";
    const auto main = s->TopScores("main");
    ASSERT_EQ(main.size(), 2u);
    EXPECT_EQ(main[0].score, 300);
    EXPECT_EQ(main[1].score, 120);
    EXPECT_EQ(main[1].date, "2026-12-24");
    EXPECT_EQ(main[1].name, "O'Neil\"); DROP--");
    // An empty board name asks for all boards: g1 and g2 on main and g2 on other make three, since
    // a game has one entry for each board it reports to.
    EXPECT_EQ(s->TopScores("").size(), 3u);

    // Game g1 resumed in this run and played on: still its one entry, at its final score.
    s->ReportScore(120, "main", "g1");
    // 410 lifts g1 above the 300 of g2, so the order of the two entries turns round.
    s->ReportScore(410, "main", "g1");
    const auto resumed = s->TopScores("main");
    ASSERT_EQ(resumed.size(), 2u);
    EXPECT_EQ(resumed[0].score, 410);
    EXPECT_EQ(resumed[1].score, 300);
}

TEST_F(LocalService, StatisticsSumUpEachPlayOnceAndSkipEditedRows) {
    using Record = engine::GameService::GameRecord;
    {
        auto s = Make();
        // Were this kept, the best score below would be 500 instead of 150.
        s->RecordGame({500, 40, 9, 12}, "g1");
        EXPECT_FALSE(s->PlayerStatistics().has_value()) << "signed out: nothing kept, nothing shown";
        ASSERT_TRUE(SignIn(*s));
        struct Play {
            const char* game;
            Record record;
        };
        // A record holds score, blocks, longest volley and wave health, in that order. The game g3
        // with nothing scored still counts as a play and pulls the average down.
        const Play plays[] = {
            {"g1", {120, 30, 6, 7}},
            {"g1", {150, 33, 6, 8}},  // the same game again: it replaces the first
            {"g2", {90, 20, 11, 6}},
            {"g3", {0, 0, 0, 2}},
        };
        for (const Play& p : plays) s->RecordGame(p.record, p.game);
    }
    // SQLite stores the text 'lots' even in a number column. If the row were counted there would
    // be four games, and the longest volley would be 99.
    Exec("INSERT INTO games(play, score, blocks, longest_volley, wave_health, date)"
         " VALUES ('edited', 'lots', 99, 99, 99, '2026-12-24')");
    auto s = Make();
    ASSERT_TRUE(SignIn(*s));
    const auto st = s->PlayerStatistics();
    ASSERT_TRUE(st.has_value());
    // Worked out from the last record of each game: the average is (150 + 90 + 0) / 3 = 80, the
    // blocks are 33 + 20 + 0 = 53, the longest volley is the largest of 6, 11 and 0, and the
    // highest wave the largest of 8, 6 and 2.
    EXPECT_EQ(st->games, 3);
    EXPECT_EQ(st->best, 150);
    EXPECT_DOUBLE_EQ(st->average, 80.0);
    EXPECT_EQ(st->blocksDestroyed, 53);
    EXPECT_EQ(st->longestVolley, 11);
    EXPECT_EQ(st->highestWave, 8);
}

TEST_F(LocalService, AScoreBookFromBeforeStatisticsGainsItsTableAndKeepsItsScores) {
    // A book of version 2 has no games table. Signing in must add it in place, without treating
    // the file as foreign.
    Exec("CREATE TABLE profile(id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL);"
         "CREATE TABLE scores(id INTEGER PRIMARY KEY, board TEXT NOT NULL, name TEXT NOT NULL,"
         " score INTEGER NOT NULL, date TEXT NOT NULL, play TEXT);"
         "CREATE TABLE achievements(id TEXT PRIMARY KEY, date TEXT NOT NULL);"
         "INSERT INTO scores(board, name, score, date, play) VALUES ('main', 'Ada', 77, '2026-12-01', 'x-1');"
         "PRAGMA user_version = 2;");
    auto s = Make();
    ASSERT_TRUE(SignIn(*s));
    EXPECT_EQ(MovedAside(), 0);
    ASSERT_EQ(s->TopScores("main").size(), 1u);
    // Signed in with no games yet, the statistics are there and hold zero, unlike the empty answer
    // while signed out.
    EXPECT_EQ(s->PlayerStatistics()->games, 0);
    s->RecordGame({60, 5, 3, 4}, "g1");
    EXPECT_EQ(s->PlayerStatistics()->games, 1);
}

// For keeping, control characters and broken bytes are dropped rather than replaced, outer spaces
// are trimmed, and a name with nothing left becomes "Player". The cut is at 20 characters: the
// alphabet ends at t, and the last row keeps 20 two-byte letters, so bytes are not what is
// counted.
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
    // An open transaction on a second connection takes the part of the other program. It stays
    // open across the whole sign-in, so waiting a moment does not help.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto s = Make();
    engine::LogCapture log;
    EXPECT_FALSE(SignIn(*s));
    EXPECT_FALSE(s->IsSignedIn());
    EXPECT_TRUE(log.Contains("game service: sign-in failed: database is locked"));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The same instance is asked again, so a failed sign-in must leave it able to start over.
    EXPECT_TRUE(SignIn(*s)) << "a retry once it is free";
}

// What may stand at the file's place: whatever is no score book is moved aside with a
// log line and a fresh book keeps the game's score; an empty file and a book from
// before play keys are taken over with their rows.
TEST_F(LocalService, AFileThatIsNoScoreBookIsMovedAsideAndTheScoreIsKeptInAFreshOne) {
    struct Case {
        const char* what;
        std::function<void()> make;
        bool movedAside;
        std::size_t rowsAfter;  // with the one this play adds
    } cases[] = {
        {"garbage", [this] { WriteBytes(File(), std::string(4096, '\x5a')); }, true, 1},
        {"a text file", [this] { WriteBytes(File(), "player=Ann\nbest=120\n"); }, true, 1},
        {"half a score book",
         [this] {
             {
                 // Three hundred rows with board names of 300 letters come to over 90 KB, so
                 // halving the file cuts away real pages. The inner scope ends the service first:
                 // its close brings the rows from the write-ahead log into the main file, which is
                 // the one that gets cut.
                 auto s = Make();
                 ASSERT_TRUE(SignIn(*s));
                 for (int play = 1; play <= 300; ++play) s->ReportScore(play, std::string(300, 'b'), std::to_string(play));
             }
             fs::resize_file(File(), fs::file_size(File()) / 2);
         },
         true, 1},
        {"a folder", [this] { fs::create_directories(File() / "inside"); }, true, 1},
        {"an empty file", [this] { WriteBytes(File(), ""); }, false, 1},
        {"a book from before play keys",
         [this] {
             // Neither old row has a play key and the two are equal in every field. Both must
             // stay, which with this play's own row makes three.
             Exec("CREATE TABLE profile(id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL);"
                    "INSERT INTO profile VALUES(1, 'Old');"
                    "CREATE TABLE scores(id INTEGER PRIMARY KEY, board TEXT NOT NULL, name TEXT NOT NULL,"
                    " score INTEGER NOT NULL, date TEXT NOT NULL);"
                    "INSERT INTO scores(board, name, score, date) VALUES('main', 'Old', 5, '2026-01-01'),"
                    " ('main', 'Old', 5, '2026-01-01');"
                    "CREATE TABLE achievements(id TEXT PRIMARY KEY, date TEXT NOT NULL);");
         },
         false, 3},
    };
    for (const Case& c : cases) {
        // Every case starts from an empty folder; otherwise a file moved aside by an earlier one
        // would be counted again.
        TearDown();
        SetUp();
        // The file is prepared before the log is captured, so lines from the preparation cannot
        // pass for the sign-in's own.
        c.make();
        engine::LogCapture log;
        {
            auto s = Make();
            ASSERT_TRUE(SignIn(*s)) << c.what;
            s->ReportScore(123, "main", "g1");
            s->ReportScore(124, "main", "g1");
        }
        EXPECT_EQ(MovedAside(), c.movedAside ? 1 : 0) << c.what;
        EXPECT_EQ(log.Contains("is not a usable score book"), c.movedAside) << c.what;
        // A second run on what the first one left. It finds a good book, so the count of files
        // moved aside must not grow.
        auto s = Make();
        ASSERT_TRUE(SignIn(*s)) << c.what << ": and the next start signs in too";
        const auto rows = s->TopScores("main");
        ASSERT_EQ(rows.size(), c.rowsAfter) << c.what;
        EXPECT_EQ(rows[0].score, 124) << c.what;
        EXPECT_EQ(MovedAside(), c.movedAside ? 1 : 0) << c.what << ": the fresh book stays";
    }
}

// A file the game may not write: the sign-in fails and says so, instead of signing in
// and losing the scores. (Run as another user when the test runs as root, who may
// write anything.)
TEST_F(LocalService, AFileThatCannotBeWrittenFailsTheSignInAndSaysSo) {
    { auto s = Make(); ASSERT_TRUE(SignIn(*s)); s->ReportScore(5, "main", "g1"); }
    // mkdtemp makes a folder for its owner alone. Opened to everyone, it lets another user in and
    // lets SQLite create its companion files, so the mode of the database file is the one thing in
    // the way.
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    ASSERT_EQ(chmod(File().c_str(), 0444), 0);
    const std::vector<int> codes = test::RunTogether(1, [&](int) {
        // The group changes first, since a process that has given up root may no longer change it.
        // The change lasts for the process that makes it, so it belongs in this body and not in
        // the test itself.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
        engine::LogCapture log;
        auto s = Make();
        if (SignIn(*s) || s->IsSignedIn()) return 11;
        if (s->SignInProblem().find("cannot be written") == std::string::npos) return 12;
        if (!log.Contains("read-only")) return 13;
        return 0;
    });
    EXPECT_EQ(codes, std::vector<int>{0}) << "11: signed in; 12: no reason for the player; 13: none in the log";
    // The score from before is still there, and the refused sign-in added nothing.
    EXPECT_EQ(Count(File()), 1);
}

// A score that cannot be kept is an error line with its value: here the disk refuses the
// write in the middle of a game, or another program keeps the file locked until the end.
TEST_F(LocalService, AScoreThatCannotBeKeptIsLoggedWithItsValue) {
    const std::vector<int> codes = test::RunTogether(1, [&](int) {
        engine::LogCapture log;
        auto s = Make();
        if (!SignIn(*s)) return 10;
        // By default a write past the size limit kills the process. With the signal ignored the
        // write fails with an error, as on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is the present size of the write-ahead log, so the next score, which has to be
        // appended there, is what fails.
        const rlimit limit{static_cast<rlim_t>(fs::file_size(File().string() + "-wal")), RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 11;
        s->ReportScore(4321, "main", "g1");
        if (!log.Contains("the score 4321 on main could not be kept")) return 12;
        // Only a lock is worth waiting for. A write the disk refuses is given up at once, so
        // nothing may be held.
        return s->HasHeldWrites() ? 13 : 0;
    });
    EXPECT_EQ(codes, std::vector<int>{0}) << "12: not logged; 13: retried for ever";

    auto s = Make();
    ASSERT_TRUE(SignIn(*s));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    // An immediate transaction takes the write lock and leaves reading possible. It is held until
    // after the service is gone.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    engine::LogCapture log;
    s->ReportScore(777, "main", "g2");
    // Destroying the service is the last chance for the held 777, so the error must be logged by
    // the time this returns.
    s.reset();
    EXPECT_TRUE(log.Contains("the score 777 on main could not be kept"));
    EXPECT_TRUE(log.Contains("stayed locked"));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// Another program holds the write lock during play: the reports wait in memory (one
// warning once they have waited a while, no error) and reach the file together once it
// is free, one row per play.
TEST_F(LocalService, ScoresMadeWhileTheFileIsLockedAreHeldAndWrittenOnceItIsFree) {
    auto s = Make();
    ASSERT_TRUE(SignIn(*s));
    // This one reaches the file before the lock, so g1 already has a row that the held reports
    // must raise and not double.
    s->ReportScore(10, "main", "g1");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    engine::LogCapture log;
    // Of the held 50 and 40 for g1 the higher must win, although the lower one came later.
    s->ReportScore(50, "main", "g1");
    s->ReportScore(40, "main", "g1");
    s->ReportScore(70, "main", "g2");
    s->UnlockAchievement(achievements::kTenGames);
    // These rounds run without a pause, so far less time passes than the warning needs.
    for (int i = 0; i < 30; ++i) s->Pump();
    EXPECT_TRUE(s->HasHeldWrites());
    EXPECT_FALSE(log.Contains("is locked by another program")) << "a moment's lock is the normal case";
    // The warning depends on time and not on rounds: after the wait, thirty more rounds give
    // exactly one line.
    std::this_thread::sleep_for(LocalGameService::kReportLockAfter);
    for (int i = 0; i < 30; ++i) s->Pump();
    EXPECT_EQ(log.Count("is locked by another program"), 1);
    EXPECT_FALSE(ErrorLogged(log));
    // Nothing was written in the transaction; ending it only gives the lock back.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    for (int i = 0; i < 30; ++i) s->Pump();
    EXPECT_FALSE(s->HasHeldWrites());
    EXPECT_TRUE(log.Contains("the file is free again"));
    EXPECT_TRUE(log.Contains("achievement unlocked"));
    const auto rows = s->TopScores("main");
    // g1 went from 10 to 50 in its one row and g2 has its 70. The held 40 left no trace.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].score, 70);
    EXPECT_EQ(rows[1].score, 50);
    EXPECT_EQ(s->Unlocked().size(), 1u);
}

// Instances sharing the file, each reporting every play several times: exactly one row
// per play, and no error on the way.
TEST_F(LocalService, InstancesSharingTheFileLeaveOneRowPerPlay) {
    constexpr int kInstances = 8, kPlays = 15;
    // Each instance reports through its own service and gives back a code, 0 when all went well.
    const std::vector<int> codes = test::RunTogether(kInstances, [&](int instance) {
        engine::LogCapture log;
        auto s = Make();
        if (!SignIn(*s)) return 10;
        for (int play = 1; play <= kPlays; ++play)
            for (int report = 0; report < 4; ++report) {
                // The instance number is part of the key, so play 3 of two instances is two plays.
                // The four reports of a play rise by one each and must share one row: 480 reports,
                // 120 rows.
                s->ReportScore(play * 10 + report, "main", std::to_string(instance) + "-" + std::to_string(play));
                s->Pump();
            }
        // Signing out comes before the log is read, so an error on the way out counts too.
        s->SignOut();
        // Only the code comes back from here, so the error lines themselves go to stderr, where a
        // failing run can be understood.
        for (const auto& line : log.Lines())
            if (line.level == engine::LogLevel::Error) std::fprintf(stderr, "%s\n", line.text.c_str());
        return ErrorLogged(log) ? 11 : 0;
    });
    EXPECT_EQ(codes, std::vector<int>(kInstances, 0)) << "11: an error line";
    EXPECT_EQ(Count(File()), kInstances * kPlays);
}

// Rows that someone wrote into the file by hand: each field stays on one line and within
// its column; a score that is no number is left out, one out of range is clamped.
TEST_F(LocalService, RowsFromAnEditedFileAreClampedOnTheBoard) {
    { auto s = Make(); ASSERT_TRUE(SignIn(*s)); }
    const std::string dots = "\xE2\x80\xA6";
    const std::string longName(10'000, 'W'), longDate(101, '9');
    struct Row {
        std::string name, score, date;  // score and date as SQL
        // The rows stand from the highest score to the lowest, so entry i is expected in row i of
        // the board. The huge score is cut to 2147483647 and the lowest raised to 0. For showing,
        // each control character or broken byte becomes a space; a long name ends after 24
        // characters and a long date after 10, each with an ellipsis. The text score is left out,
        // so its row on the board stays empty.
        std::string shownName, shownScore, shownDate;
    } rows[] = {
        {"huge", "4611686018427387904", "'2026-12-24'", "huge", "2147483647", "2026-12-24"},
        {longName, "900", "'" + longDate + "'", std::string(24, 'W') + dots, "900", std::string(10, '9') + dots},
        {"two\nlines\r\tand\x1b[31m", "800", "'2026-12-24'", "two lines  and [31m", "800", "2026-12-24"},
        {"bad \xFF\xC3 bytes", "700", "X'32300A36'", "bad    bytes", "700", "20 6"},
        {"lowest", "-9223372036854775808", "'2026-12-24'", "lowest", "0", "2026-12-24"},
        {"text score", "'lots'", "'2026-12-24'", "", "", ""},  // left out
    };
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    for (const Row& r : rows) {
        sqlite3_stmt* st = nullptr;
        // Score and date go in as SQL so that a row can hold a text or a blob where the game would
        // write something else. The name is bound, so its raw bytes need no quoting.
        const std::string sql = "INSERT INTO scores(board, name, score, date) VALUES('main', ?1, " + r.score + ", " + r.date + ")";
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        sqlite3_bind_text(st, 1, r.name.data(), static_cast<int>(r.name.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sql;
        sqlite3_finalize(st);
    }
    sqlite3_close(db);

    test::TestWorld t;
    LeaderboardScreen& board = Board(t);
    t.Frames(1);
    // This service gets the world that holds the screen, not the fixture's empty one, because the
    // board is shown through the service's world.
    auto s = std::make_unique<LocalGameService>(t.world, File(), clock_);
    ASSERT_TRUE(SignIn(*s));
    s->ShowLeaderboards("main");
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = board.rows[i];
        const Row& r = rows[i];
        EXPECT_EQ(row.name->text(), r.shownName) << i;
        EXPECT_EQ(row.score->text(), r.shownScore) << i;
        EXPECT_EQ(row.date->text(), r.shownDate) << i;
        // A row without an entry has its label switched off as well as emptied.
        EXPECT_EQ(row.name->enabled(), !r.shownScore.empty()) << i;
        for (const auto* label : {row.rank.Get(), row.name.Get(), row.score.Get(), row.date.Get()})
            EXPECT_TRUE(label->ellipsize) << i << ": cut to its column when drawn";
    }
}

TEST_F(LocalService, SignInFailsWhenTheDatabaseCannotBeOpenedOrFailureIsForced) {
    engine::LogCapture log;
    // SQLite creates a database file but not the folder around it, so this open fails.
    LocalGameService missing(world_, dir_ / "no-such-folder" / "gameservice.sqlite", clock_);
    EXPECT_FALSE(SignIn(missing));
    auto forced = Make();
    forced->forceSignInFailure = true;
    EXPECT_FALSE(SignIn(*forced));
    EXPECT_EQ(log.Count("game service: sign-in failed"), 2);
}

TEST_F(LocalService, DatabaseSurvivesAKillBetweenWrites) {
    // The pipe tells the parent how far the child got; the child itself is killed and can report
    // nothing at the end.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        engine::LogCapture quiet;
        // Made after the fork, since a SQLite connection must not be carried from one process into
        // another.
        LocalGameService s(world_, File(), clock_);
        int answer = -1;
        s.SignIn([&](bool ok) { answer = ok; });
        while (answer < 0) {
            s.Pump();
            usleep(1000);
        }
        // The child writes until it is killed. A byte follows only after ReportScore has returned,
        // so the parent never counts a score that was not yet handed over.
        for (int play = 1;; ++play) {
            s.ReportScore(play, "main", std::to_string(play));
            const char done = 1;
            if (write(ready[1], &done, 1) != 1) _exit(1);  // one byte per committed score
        }
    }
    // As long as the parent holds a writing end itself, its reads would never meet the end of the
    // pipe, and the loop after the kill would hang.
    close(ready[1]);
    int committed = 0;
    char byte;
    while (committed < 20 && read(ready[0], &byte, 1) == 1) ++committed;
    // SIGKILL cannot be caught, so no destructor runs and the database is left as it stood at that
    // instant.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    while (read(ready[0], &byte, 1) == 1) ++committed;
    close(ready[0]);
    ASSERT_GE(committed, 20);
    // The count can be higher than the number of bytes: the kill may fall after a score was stored
    // and before its byte was written.
    const int stored = Count(File());
    EXPECT_GE(stored, committed) << "every acknowledged score is there";
    auto s = Make();
    ASSERT_TRUE(SignIn(*s)) << "and the database goes on working";
    s->ReportScore(7, "main", "a game after the kill");
    EXPECT_EQ(Count(File()), stored + 1);
}

// The screens: top ten with ranks and the player's best marked; achievements locked or not.
TEST_F(LocalService, ScreensShowTheTopTenAndTheAchievements) {
    test::TestWorld t;
    LeaderboardScreen& board = Board(t);
    auto& achievementsScreen = t.world.CreateObject("Achievements").AddComponent<AchievementsScreen>();
    // The screen gets one row for each achievement, made of a badge, a text and a detail line.
    for (std::size_t i = 0; i < std::size(achievements::kAll); ++i)
        achievementsScreen.rows.push_back({&t.world.CreateObject("b").AddComponent<engine::UIImage>(),
                                           &t.world.CreateObject("t").AddComponent<engine::UIText>(),
                                           &t.world.CreateObject("d").AddComponent<engine::UIText>()});
    t.Frames(1);

    auto s = std::make_unique<LocalGameService>(t.world, File(), clock_);
    ASSERT_TRUE(SignIn(*s));
    s->SetPlayerName("Someone");
    // Someone scores 100 to 600, then Me scores 70 to 120. Sorted, that is 600, 500, 400, 300,
    // 200, 120, 110, 100, 100 and 90, while 80 and 70 fall off the ten rows. Each entry keeps the
    // name in use when it was made.
    for (int play = 1; play <= 6; ++play) s->ReportScore(play * 100, "main", std::to_string(play));
    s->SetPlayerName("Me");
    for (int play = 7; play <= 12; ++play) s->ReportScore(play * 10, "main", std::to_string(play));
    s->ShowLeaderboards("main");
    EXPECT_EQ(board.rows[0].rank->text(), "1");
    EXPECT_EQ(board.rows[0].score->text(), "600");
    EXPECT_EQ(board.rows[5].name->text(), "Me");
    EXPECT_EQ(board.rows[5].score->text(), "120");
    EXPECT_EQ(board.rows[9].rank->text(), "10");
    EXPECT_EQ(board.rows[9].score->text(), "90");
    // Me has several entries among the ten, but only the best of them, row 5 with 120, is marked.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(board.rows[i].background->color == board.highlightColor, i == 5) << "row " << i;

    s->UnlockAchievement(achievements::kTenGames);
    // Unlocking again changes nothing: one achievement is counted at the end.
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
