// Kills the real game (SIGKILL) at random moments while it writes its files, and checks
// after every kill that each file opens, passes SQLite's integrity check, and holds a
// value each key could have had: the highscore and the counters never fall back; the
// saved game reads whole, is no older than a turn the game had already saved, and a
// launch resumes it at its turn and score.
// BULWARK_KILLS sets the number of kills (default 12; 100 for a long run by hand).
#include "content/game/SaveStore.h"
#include "engine/Log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace bulwark;

namespace {

pid_t Spawn(const std::vector<std::string>& args, const std::string& output = "/dev/null") {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        freopen(output.c_str(), "w", stdout);
        freopen(output.c_str(), "a", stderr);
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

// The game and turn a saved game holds, read beside the running game (nothing when
// there is no save or it is being made).
struct SavedTurn {
    std::int64_t seed = 0;
    int turn = 0;
};
std::optional<SavedTurn> ReadSavedTurn(const fs::path& file) {
    if (!fs::exists(file)) return std::nullopt;
    sqlite3* db = nullptr;
    std::optional<SavedTurn> out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT seed, turn FROM game", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            out = SavedTurn{sqlite3_column_int64(st, 0), sqlite3_column_int(st, 1)};
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Runs the game on `dir` to CONTINUE the saved game; its log.
std::string Resume(const fs::path& dir) {
    const fs::path script = dir / "resume.script", log = dir / "resume.log";
    std::ofstream(script) << "wait 5\ntap-ui ContinueButton\nwait-scene Game 600\nwait 3\n";
    const pid_t pid = Spawn({BULWARK_EXE, "--headless", "--sign-in", "--verbose", "--data-dir", dir.string(), "--script",
                             script.string()},
                            log.string());
    int status = 0;
    waitpid(pid, &status, 0);
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    fs::remove(script);
    fs::remove(log);
    return text.str();
}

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
    int resumed = 0;
    for (int i = 0; i < kills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i + 1));
        const pid_t pid = Spawn({BULWARK_EXE, "--headless", "--autoplay", "--games", "100000", "--sign-in", "--seed",
                                 std::to_string(i + 1), "--data-dir", dir.string()});
        ASSERT_GT(pid, 0);
        // A busy machine may take long to start the game: wait for its files, not a clock.
        for (int waited = 0; waited < 3000 && !fs::exists(dir / "preferences.sqlite"); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Meanwhile the newest turn saved, as another reader sees it.
        std::optional<SavedTurn> seen;
        const auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(after(rng));
        while (std::chrono::steady_clock::now() < killAt) {
            if (auto t = ReadSavedTurn(dir / content::SaveStore::kFileName)) seen = t;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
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

        const fs::path saveFile = dir / content::SaveStore::kFileName;
        if (!fs::exists(saveFile)) continue;
        {
            const Db save(saveFile);
            ASSERT_NE(save.db, nullptr);
            EXPECT_EQ(save.Text("PRAGMA integrity_check"), "ok");
        }
        std::optional<content::SavedGame> saved;
        {
            engine::LogCapture log;
            content::SaveStore store(saveFile);
            saved = store.Load();
            EXPECT_TRUE(store.movedAside().empty()) << "the save did not read whole";
        }
        if (!saved) continue;  // between games: the finished one's save erased
        if (seen && seen->seed == static_cast<std::int64_t>(saved->gameSeed)) {
            EXPECT_GE(saved->turn, seen->turn) << "the save fell back behind a turn already saved";
        }
        const std::string log = Resume(dir);
        EXPECT_NE(log.find("saved game: resumed at turn " + std::to_string(saved->turn) + ", score " +
                           std::to_string(saved->score)),
                  std::string::npos)
            << log;
        ++resumed;
    }
    EXPECT_TRUE(fs::exists(dir / "preferences.sqlite")) << "the game never wrote: the test saw nothing";
    EXPECT_GT(resumed, 0) << "no kill left a saved game to resume";
    fs::remove_all(dir);
}
