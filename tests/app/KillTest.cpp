// Kills the real game (SIGKILL) at random moments while it writes its files, and checks
// after every kill that each file opens, passes SQLite's integrity check, and holds a
// value each key could have had: the highscore and the counters never fall back.
// BULWARK_KILLS sets the number of kills (default 12; 100 for a long run by hand).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

pid_t Spawn(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

struct Db {
    sqlite3* db = nullptr;
    explicit Db(const fs::path& path) {
        // Read-write, so that a hot journal left by the kill is rolled back as the game would.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        }
        if (db) sqlite3_busy_timeout(db, 5000);
    }
    ~Db() { sqlite3_close(db); }
    std::string Text(const char* sql) const {
        sqlite3_stmt* st = nullptr;
        std::string out = "<error>";
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            out = t ? reinterpret_cast<const char*>(t) : "";
        }
        sqlite3_finalize(st);
        return out;
    }
    std::map<std::string, std::string> Prefs() const {
        std::map<std::string, std::string> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                const unsigned char* v = sqlite3_column_text(st, 1);
                out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = v ? reinterpret_cast<const char*>(v) : "";
            }
        sqlite3_finalize(st);
        return out;
    }
};

long Number(const std::map<std::string, std::string>& prefs, const char* key) {
    auto it = prefs.find(key);
    return it == prefs.end() ? 0 : std::strtol(it->second.c_str(), nullptr, 10);
}

} // namespace

TEST(KillDuringWrites, EveryFileStaysWholeAndNothingFallsBack) {
    const char* env = std::getenv("BULWARK_KILLS");
    const int kills = env ? std::max(1, std::atoi(env)) : 12;
    const fs::path dir = fs::temp_directory_path() / ("bulwark-kill-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937 rng(20261226);
    // After the game's first write: during its start-up writes, games and their writes.
    std::uniform_int_distribution<int> after(0, 1200);  // ms
    long bestHighscore = 0, bestGames = 0;
    std::size_t scoreRows = 0;
    for (int i = 0; i < kills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i + 1));
        const pid_t pid = Spawn({BULWARK_EXE, "--headless", "--autoplay", "--games", "100000", "--sign-in", "--seed",
                                 std::to_string(i + 1), "--data-dir", dir.string()});
        ASSERT_GT(pid, 0);
        // A busy machine may take long to start the game: wait for its files, not a clock.
        for (int waited = 0; waited < 3000 && !fs::exists(dir / "preferences.sqlite"); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(after(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        for (const auto& e : fs::directory_iterator(dir))
            ASSERT_EQ(e.path().filename().string().find(".corrupt"), std::string::npos)
                << "a file was found damaged and moved aside: " << e.path();
        if (!fs::exists(dir / "preferences.sqlite")) continue;  // killed before the first write
        const Db prefs(dir / "preferences.sqlite");
        ASSERT_NE(prefs.db, nullptr);
        EXPECT_EQ(prefs.Text("PRAGMA integrity_check"), "ok");
        const auto values = prefs.Prefs();
        const long highscore = Number(values, "Highscore"), games = Number(values, "GamesPlayed");
        EXPECT_GE(highscore, bestHighscore) << "the highscore fell back";
        EXPECT_GE(games, bestGames) << "a counter fell back";
        bestHighscore = std::max(bestHighscore, highscore);
        bestGames = std::max(bestGames, games);

        if (!fs::exists(dir / "gameservice.sqlite")) continue;
        const Db service(dir / "gameservice.sqlite");
        ASSERT_NE(service.db, nullptr);
        EXPECT_EQ(service.Text("PRAGMA integrity_check"), "ok");
        const std::string rows = service.Text("SELECT count(*) FROM scores");
        ASSERT_NE(rows, "<error>");
        EXPECT_GE(std::stoul(rows), scoreRows) << "score rows were lost";
        scoreRows = std::max<std::size_t>(scoreRows, std::stoul(rows));
    }
    EXPECT_TRUE(fs::exists(dir / "preferences.sqlite")) << "the game never wrote: the test saw nothing";
    fs::remove_all(dir);
}
