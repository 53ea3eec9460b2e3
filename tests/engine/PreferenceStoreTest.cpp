/*
 * Exercises PreferenceStore against real SQLite files: typed values, odd keys, bad files, unusable
 * paths, foreign locks, killed writers and several processes at once. The fixture gives a test its
 * own data folder, and the free helpers damage files, add rows or hold the write lock from outside
 * the store. Most persistence checks follow one path: write, close or lose the store, open the
 * same path again and compare. LogCapture is created before the step whose messages matter,
 * because several tests assert exact line counts or an empty log.
 */
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "tests/RunTogether.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bulwark::engine {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact for the comparisons of moved files. A file that cannot be
// opened yields an empty string instead of an error, so callers that care check for existence
// first.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed at the end of the statement; a store
// opened on the next line sees the complete file. Existing content is dropped by the truncation.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Finds siblings named like "preferences.sqlite.corrupt-...", where the rest of the name is the
// store's choice. The parent folder must exist, or the directory iterator throws.
std::vector<fs::path> MovedAside(const fs::path& file) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        std::string name = entry.path().filename().string();
        // rfind with position 0 is a prefix test. The -wal and -shm companions of a moved database
        // carry the same prefix, so they are left out to count one entry per moved database.
        if (name.rfind(file.filename().string() + ".corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            found.push_back(entry.path());
    }
    return found;
}

// Writes one row into the store's table behind the store's back ("1, 10": type, value).
void PutRow(const fs::path& file, const char* key, const char* typeAndValue) {
    sqlite3* db = nullptr;
    // An ASSERT in a helper returns from the helper alone; the calling test runs on, with the
    // failure recorded.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Both arguments are spliced into the SQL unescaped, so the key must not contain a quote and
    // the text must already be valid SQL, such as "3, 'seven'". The table has to exist, which
    // means the store was opened on this file first.
    const std::string sql = std::string("INSERT INTO prefs VALUES('") + key + "', " + typeAndValue + ")";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

// Another connection holding the file's write lock until it commits.
sqlite3* HoldWriteLock(const fs::path& file) {
    sqlite3* other = nullptr;
    // EXPECT is used because ASSERT needs a function returning void. The caller owns the returned
    // connection and must commit and close it.
    EXPECT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock right here; a plain BEGIN would wait until the first write
    // statement, and the store under test would find the file unlocked.
    EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    return other;
}

// Each test gets its own folder as the data dir; it is removed afterwards.
class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer and the finished
        // name is read back from the same string.
        std::string pattern = (fs::temp_directory_path() / "bulwark-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        Paths::SetDataDirOverride(dir_);
        // Asked for after the override is set, so that the path lies in this test's folder and not
        // in the user's real data folder.
        file_ = Paths::DataDir() / "preferences.sqlite";
    }
    void TearDown() override {
        // The override is process-wide state, so it is cleared before the folder goes; the next
        // test sets its own.
        Paths::SetDataDirOverride({});
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        fs::remove_all(dir_, ec);
    }

    // dir_ is the temporary root that gets removed; file_ is the store path inside the data folder
    // that the tests open, damage and lock.
    fs::path dir_;
    fs::path file_;
};

using Value = std::variant<std::int32_t, float, std::string>;

// The variant's active type decides which setter and getter are used, so an entry carries its
// expected type along with its value.
struct Entry {
    std::string key;
    Value value;
};

// Dispatches at compile time on the variant's type. The branches return the setter's bool, so a
// refused write is reported with its key.
void Store(PreferenceStore& store, const Entry& e) {
    bool ok = std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int32_t>) return store.SetInt(e.key, v);
            else if constexpr (std::is_same_v<T, float>) return store.SetFloat(e.key, v);
            else return store.SetString(e.key, v);
        },
        e.value);
    EXPECT_TRUE(ok) << e.key;
}

// The defaults passed here (-7, -7.f, "<default>") occur in none of the entries. A missing key or
// a value stored under another type therefore shows up as a mismatch and cannot pass by accident.
void ExpectStored(PreferenceStore& store, const Entry& e) {
    EXPECT_TRUE(store.HasKey(e.key)) << e.key;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int32_t>) EXPECT_EQ(store.GetInt(e.key, -7), v) << e.key;
            else if constexpr (std::is_same_v<T, float>) {
                float got = store.GetFloat(e.key, -7.f);
                // NaN compares unequal to itself, so EXPECT_EQ would fail even on a correct round
                // trip.
                if (std::isnan(v)) EXPECT_TRUE(std::isnan(got)) << e.key;
                else EXPECT_EQ(got, v) << e.key;
            } else
                EXPECT_EQ(store.GetString(e.key, "<default>"), v) << e.key;
        },
        e.value);
}

// Built once and shared by reference. The values sit at edges of their types: both 32-bit limits,
// a float below the smallest normal one (1e-38 against about 1.18e-38), infinity, NaN, text with
// quotes and SQL, and 100000 characters. Keys must stay distinct, since a later entry would
// overwrite an earlier one.
const std::vector<Entry>& MixedEntries() {
    static const std::vector<Entry> entries = {
        {"Highscore", std::int32_t{123456}},
        {"Min", std::int32_t{INT32_MIN}},
        {"Max", std::int32_t{INT32_MAX}},
        {"Zero", std::int32_t{0}},
        {"Volume", 0.75f},
        {"Tiny", 1e-38f},
        {"Negative", -12345.678f},
        {"Infinite", std::numeric_limits<float>::infinity()},
        {"NotANumber", std::numeric_limits<float>::quiet_NaN()},
        {"PREF_NextAdDate", std::string("45123.5012")},
        {"Empty", std::string()},
        {"Unicode", std::string("Größe \xE2\x9C\x93 \xF0\x9F\x8E\xAF")},
        {"Quotes", std::string("it's \"quoted\"; DROP TABLE prefs;--")},
        {"Long", std::string(100000, 'x')},
    };
    return entries;
}

TEST_F(PreferenceStoreTest, ValuesOfEachTypeSurviveCloseAndReopen) {
    LogCapture log;
    {
        // This store lives in an inner block so that it is destroyed before the second one opens;
        // what the second reads must come from the file.
        PreferenceStore store;
        ASSERT_TRUE(store.Open(file_));
        EXPECT_TRUE(store.IsPersistent());
        for (const auto& e : MixedEntries()) Store(store, e);
        for (const auto& e : MixedEntries()) ExpectStored(store, e);
    }
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file_));
    for (const auto& e : MixedEntries()) ExpectStored(store, e);
    EXPECT_FALSE(store.HasKey("Absent"));
    EXPECT_EQ(store.GetInt("Absent", 42), 42);
    EXPECT_EQ(store.GetFloat("Absent", 1.5f), 1.5f);
    EXPECT_EQ(store.GetString("Absent", "fallback"), "fallback");
    EXPECT_TRUE(MovedAside(file_).empty());
    // Lines of a lower level are tolerated here; an error would mean that an ordinary reopen was
    // taken for damage.
    for (const auto& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(PreferenceStoreTest, ValueStoredAsAnotherTypeReadsAsDefault) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file_));
    store.SetInt("Int", 12);
    store.SetFloat("Float", 2.5f);
    store.SetString("Text", "12");
    // Defaults differ from the stored values, so any conversion would be noticed: the integer 12
    // must not read as 12.0, nor the text "12" as the number 12.
    EXPECT_EQ(store.GetFloat("Int", -1.f), -1.f);
    EXPECT_EQ(store.GetString("Int", "def"), "def");
    EXPECT_EQ(store.GetInt("Float", -1), -1);
    EXPECT_EQ(store.GetString("Float", "def"), "def");
    EXPECT_EQ(store.GetInt("Text", -1), -1);
    EXPECT_EQ(store.GetFloat("Text", -1.f), -1.f);

    // A later write of another type replaces the value and its type.
    store.SetString("Int", "now text");
    EXPECT_EQ(store.GetInt("Int", -1), -1);
    EXPECT_EQ(store.GetString("Int"), "now text");
    store.SetInt("Text", 3);
    EXPECT_EQ(store.GetInt("Text"), 3);
    EXPECT_EQ(store.GetString("Text", "def"), "def");
}

TEST_F(PreferenceStoreTest, HasKeyDeleteKeyAndDeleteAll) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file_));
    store.SetInt("A", 1);
    store.SetString("B", "b");
    store.SetFloat("C", 3.f);
    EXPECT_TRUE(store.HasKey("A"));
    store.DeleteKey("A");
    // Deleting a key that does not exist must leave the others alone; "B" is checked afterwards.
    store.DeleteKey("NeverThere");
    EXPECT_FALSE(store.HasKey("A"));
    EXPECT_EQ(store.GetInt("A", 9), 9);
    EXPECT_TRUE(store.HasKey("B"));

    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("B"));
    EXPECT_FALSE(store.HasKey("C"));
    store.SetInt("D", 4); // still usable after clearing
    store.Close();
    // The same object is opened a second time, so Close has to leave it reusable. The reopen also
    // shows that the clearing reached the file and not just the open store.
    ASSERT_TRUE(store.Open(file_));
    EXPECT_FALSE(store.HasKey("B"));
    EXPECT_EQ(store.GetInt("D"), 4);
}

// Keys with quotes, wildcards, parameter syntax, control bytes and invalid UTF-8 must be bound as
// plain data and compared byte for byte.
TEST_F(PreferenceStoreTest, HostileKeysAreOrdinaryDistinctKeys) {
    const std::vector<std::string> keys = {
        "a'; DROP TABLE prefs;--", "\"", "'", "\\", "%", "_", "a%", "a_", "?1", ":key", "@x", "$y",
        "", " ", "key ", "KEY", "key", "k\xC3\xA9y", "\xF0\x9F\x8E\xAF", "line\nbreak", "tab\there",
        "\x7f\x01\x1f", "\xff\xfe not utf-8", std::string(5000, 'k'),
    };
    {
        PreferenceStore store;
        ASSERT_TRUE(store.Open(file_));
        // The value encodes the key's position, so if two keys were treated as one, the earlier
        // would return the later one's number: "KEY" at 15 must give 115 and "key" at 16 must give
        // 116.
        for (std::size_t i = 0; i < keys.size(); ++i) store.SetInt(keys[i], static_cast<int>(i) + 100);
        store.SetString("a'; DROP TABLE prefs;--", "x'); DELETE FROM prefs; --");
    }
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file_));
    EXPECT_EQ(store.GetString("a'; DROP TABLE prefs;--"), "x'); DELETE FROM prefs; --");
    // Starts at 1 because keys[0] was overwritten with a string above and is checked separately.
    for (std::size_t i = 1; i < keys.size(); ++i)
        EXPECT_EQ(store.GetInt(keys[i], -1), static_cast<int>(i) + 100) << "key #" << i;
    store.DeleteKey("%");
    EXPECT_FALSE(store.HasKey("%"));
    EXPECT_TRUE(store.HasKey("a%")); // no pattern matching on keys
    EXPECT_TRUE(store.HasKey("_"));
    EXPECT_FALSE(store.HasKey("KEY "));
}

// A file that is not one of our stores: how to make it.
struct NotAStore {
    // Shown through SCOPED_TRACE, so a failure in the shared loop says which kind of file caused
    // it.
    const char* name;
    // Creates the file at the given path. The parent folder must exist, and no connection to that
    // path may stay open on return, because the test compares the raw bytes.
    std::function<void(const fs::path&)> make;
};

void MakeSqlite(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

const NotAStore kNotStores[] = {
    {"random bytes",
     [](const fs::path& f) {
         // The fixed seed makes the same bytes on each run, so a failure can be repeated.
         std::mt19937 rng(1234);
         std::string bytes(8192, '\0');
         for (char& c : bytes) c = static_cast<char>(rng());
         WriteBytes(f, bytes);
     }},
    {"text file", [](const fs::path& f) { WriteBytes(f, "Highscore=120\nSoundOn=1\n"); }},
    {"sqlite header only", [](const fs::path& f) { WriteBytes(f, std::string("SQLite format 3\0garbage", 23)); }},
    {"database of another program",
     [](const fs::path& f) { MakeSqlite(f, "CREATE TABLE other(a, b); INSERT INTO other VALUES(1, 'keep me');"); }},
    {"another program's table named prefs",
     [](const fs::path& f) {
         MakeSqlite(f, "PRAGMA application_id = 7; CREATE TABLE prefs(name, data); INSERT INTO prefs VALUES('a', 1);");
     }},
    {"damaged store with a write-ahead log beside it",
     [](const fs::path& f) {
         // The store is built under another name and then copied into place. "older.sqlite" does
         // not match the moved-aside prefix, so it does not disturb the count of moved files.
         fs::path older = f.parent_path() / "older.sqlite";
         {
             PreferenceStore store;
             ASSERT_TRUE(store.Open(older));
             for (int i = 0; i < 400; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'v'));
         }
         // This second store has to stay open until the log is copied: SQLite normally folds the
         // log into the database and deletes it when the last connection closes.
         PreferenceStore store;
         ASSERT_TRUE(store.Open(older));
         // These late writes are what fills the log. The size check after them makes sure that the
         // case really has a log to preserve.
         for (int i = 0; i < 20; ++i) store.SetInt("late" + std::to_string(i), i);
         ASSERT_GT(fs::file_size(older.string() + "-wal"), 0u);
         fs::copy_file(older.string() + "-wal", f.string() + "-wal");
         std::string bytes = ReadBytes(older);
         // Damage starts at byte 8192 and hits each fifth byte, so the start of the file still
         // looks like a proper store and the harm has to be found further in.
         for (std::size_t i = 2 * 4096; i < bytes.size(); i += 5) bytes[i] = '\x5a';
         WriteBytes(f, bytes);
     }},
    {"our store with damaged pages",
     [](const fs::path& f) {
         {
             PreferenceStore store;
             ASSERT_TRUE(store.Open(f));
             // 400 values of 200 bytes make 80000 bytes of content, well above the 20480 that the
             // size check demands, so there is plenty of file beyond the first 4096 bytes to
             // damage.
             for (int i = 0; i < 400; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'v'));
         }
         std::string bytes = ReadBytes(f);
         ASSERT_GT(bytes.size(), 5u * 4096);
         std::mt19937 rng(99);
         // The first 4096 bytes, which include SQLite's 100-byte header, stay intact. Checking the
         // header alone would accept this file.
         for (std::size_t i = 4096; i < bytes.size(); i += 3) bytes[i] = static_cast<char>(rng());
         WriteBytes(f, bytes);
     }},
};

TEST_F(PreferenceStoreTest, FileThatIsNotAStoreIsMovedAsideAndReplaced) {
    for (const auto& kind : kNotStores) {
        SCOPED_TRACE(kind.name);
        // The pointer difference is the index of the case, giving "case-0", "case-1" and so on.
        // Separate folders keep the moved files of one case out of the next one's count.
        fs::path file = dir_ / (std::string("case-") + std::to_string(&kind - kNotStores)) / "preferences.sqlite";
        fs::create_directories(file.parent_path());
        kind.make(file);
        // A failed ASSERT inside make leaves just that lambda, so the test has to stop itself
        // before it judges a half-made file.
        if (HasFatalFailure()) return;
        // Read before Open, which moves the file away and puts a new store in its place.
        const std::string original = ReadBytes(file);
        const fs::path wal = file.string() + "-wal";
        const bool hadWal = fs::exists(wal);
        const std::string originalWal = hadWal ? ReadBytes(wal) : "";

        LogCapture log;
        PreferenceStore store;
        EXPECT_TRUE(store.Open(file));
        EXPECT_TRUE(store.IsPersistent());
        auto moved = MovedAside(file);
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(ReadBytes(moved[0]), original);
        if (hadWal) {
            // The log may hold the newest changes of the damaged database, so it must travel with
            // it under the matching name, unchanged.
            EXPECT_EQ(ReadBytes(moved[0].string() + "-wal"), originalWal);
        }
        // One line per incident, and it has to name both the old and the new path so that a user
        // can find the data again.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        EXPECT_NE(log.Lines()[0].text.find(file.string()), std::string::npos) << log.Lines()[0].text;
        EXPECT_NE(log.Lines()[0].text.find(moved[0].string()), std::string::npos) << log.Lines()[0].text;

        // The fresh store works, persists, and is accepted on the next start.
        EXPECT_FALSE(store.HasKey("key1"));
        EXPECT_TRUE(store.SetInt("Highscore", 77));
        store.Close();
        // Cleared after Close and before Open, so the emptiness check covers the second start
        // alone. The count of moved files must stay at one: the replacement is recognised as a
        // store.
        log.Clear();
        EXPECT_TRUE(store.Open(file));
        EXPECT_EQ(store.GetInt("Highscore"), 77);
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(MovedAside(file).size(), 1u);
    }
}

TEST_F(PreferenceStoreTest, SecondBadFileOnTheSameSecondGetsItsOwnName) {
    LogCapture log;
    PreferenceStore store;
    WriteBytes(file_, "first");
    ASSERT_TRUE(store.Open(file_));
    // Closed first so that the raw overwrite below does not happen under an open connection.
    store.Close();
    WriteBytes(file_, "second");
    ASSERT_TRUE(store.Open(file_));
    auto moved = MovedAside(file_);
    // Two files prove that the second move did not replace the first, although both happen in
    // quick succession.
    ASSERT_EQ(moved.size(), 2u);
    std::vector<std::string> contents = {ReadBytes(moved[0]), ReadBytes(moved[1])};
    // Directory iteration has no defined order, so the contents are sorted before they are
    // compared.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

TEST_F(PreferenceStoreTest, EmptyFileIsAdoptedWithoutComplaint) {
    // SQLite treats a file of zero length as a new, empty database, so there is nothing to rescue
    // and nothing to report.
    WriteBytes(file_, "");
    LogCapture log;
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file_));
    EXPECT_TRUE(store.SetInt("A", 1));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(MovedAside(file_).empty());
}

TEST_F(PreferenceStoreTest, UnusablePlaceFallsBackToMemoryAndLeavesItAlone) {
    // Root ignores permission bits, so block the folder with a file and the store with a folder.
    WriteBytes(dir_ / "blocker", "not a folder");
    // The inner folder makes the obstacle non-empty, and its survival is checked at the end, so
    // clearing the path by deletion would be noticed.
    fs::create_directories(dir_ / "dir-in-the-way" / "preferences.sqlite" / "inside");
    const fs::path places[] = {dir_ / "blocker" / "preferences.sqlite", dir_ / "dir-in-the-way" / "preferences.sqlite"};
    for (const auto& place : places) {
        SCOPED_TRACE(place.string());
        LogCapture log;
        PreferenceStore store;
        // Open returns false, yet the store must go on working: the write and read below run
        // against memory.
        EXPECT_FALSE(store.Open(place));
        EXPECT_FALSE(store.IsPersistent());
        EXPECT_TRUE(log.Contains("memory store"));
        EXPECT_TRUE(log.Contains(place.string()));
        EXPECT_TRUE(store.SetInt("Highscore", 5));
        EXPECT_EQ(store.GetInt("Highscore"), 5);
    }
    EXPECT_EQ(ReadBytes(dir_ / "blocker"), "not a folder");
    EXPECT_TRUE(fs::is_directory(dir_ / "dir-in-the-way" / "preferences.sqlite" / "inside"));
}

TEST_F(PreferenceStoreTest, UnopenedStoresWorkInMemoryAndEachWorldHasItsOwn) {
    // No Open call at all: a store must be usable from construction, without persistence.
    PreferenceStore local;
    EXPECT_TRUE(local.SetString("K", "v"));
    EXPECT_EQ(local.GetString("K"), "v");
    EXPECT_FALSE(local.IsPersistent());

    World a, b;
    a.prefs().SetInt("Highscore", 3);
    EXPECT_EQ(a.prefs().GetInt("Highscore"), 3);
    EXPECT_FALSE(b.prefs().HasKey("Highscore"));
    EXPECT_FALSE(a.prefs().IsPersistent());
    // The worlds wrote preferences, yet the data folder is still empty, so nothing was created on
    // disk without an explicit Open.
    EXPECT_TRUE(fs::is_empty(Paths::DataDir()));
}

// The child writes key_i = i forever and acknowledges each committed write through a pipe;
// every acknowledged value must be there after a SIGKILL at an arbitrary moment.
TEST_F(PreferenceStoreTest, KilledWriterLosesNoAcknowledgedValue) {
    const int kRounds = 3;
    // Holds the last acknowledged number per round. -1 means none yet, so the first expected value
    // is 0. Rounds share one file, so a later round also tests what an earlier kill left behind.
    std::vector<int> acked(kRounds, -1);
    for (int round = 0; round < kRounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            PreferenceStore store;
            // The child leaves through _exit with a code per failed step; a normal return would
            // carry on with the parent's test run in a second process.
            if (!store.Open(file_)) _exit(2);
            for (std::int32_t i = 0;; ++i) {
                if (!store.SetInt("r" + std::to_string(round) + "_key_" + std::to_string(i), i)) _exit(3);
                // Sent after SetInt has returned true, so a number in the pipe stands for a write
                // that was reported as done. Swapping the two would acknowledge values that may
                // not exist.
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(4);
            }
        }
        // The parent must drop its copy of the write end; otherwise read would wait forever once
        // the child is dead instead of reporting the end.
        close(fds[1]);
        // The kill threshold differs by round (250, 311, 372), which varies the state the file is
        // in when the writer dies.
        const int killAfter = 250 + 61 * round;
        std::int32_t value = 0;
        bool killed = false;
        // The loop goes on after the kill to drain numbers still in the pipe. They were
        // acknowledged too, so the last value can be well beyond killAfter.
        while (read(fds[0], &value, sizeof value) == sizeof value) {
            EXPECT_EQ(value, acked[round] + 1);
            acked[round] = value;
            if (!killed && value >= killAfter) {
                kill(pid, SIGKILL);
                killed = true;
            }
        }
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // An exit by itself means the child hit one of its own failures, and the code printed
        // tells which (2 open, 3 write, 4 pipe).
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited with code " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        ASSERT_GE(acked[round], killAfter);

        LogCapture log;
        PreferenceStore store;
        ASSERT_TRUE(store.Open(file_));
        // Recovering from a killed writer is ordinary business for the store and must not produce
        // a message.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
        for (int r = 0; r <= round; ++r) {
            std::string prefix = "r" + std::to_string(r) + "_key_";
            // Counted instead of asserted per key, so a loss gives one line per round and not
            // hundreds.
            int missing = 0;
            for (int i = 0; i <= acked[r]; ++i)
                if (store.GetInt(prefix + std::to_string(i), -1) != i) ++missing;
            EXPECT_EQ(missing, 0) << "round " << r << " of " << acked[r] + 1 << " acknowledged writes";
            // A write in flight at the kill is either whole or absent.
            std::string next = prefix + std::to_string(acked[r] + 1);
            if (store.HasKey(next)) {
                EXPECT_EQ(store.GetInt(next), acked[r] + 1);
            }
        }
    }
    EXPECT_TRUE(MovedAside(file_).empty());
}

// A write that hits the file size limit (as on a full disk) fails with a log line; the
// process goes on and earlier values stay intact.
TEST_F(PreferenceStoreTest, FailedWriteIsLoggedAndKeepsEarlierValues) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, the
        // write fails with an error that the store can handle.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 256 KiB, and the value below is 2 MiB, so it cannot fit.
        // The limit is set in a child because the parent still has to write normally.
        rlimit limit{256 * 1024, 256 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        LogCapture log;
        PreferenceStore store;
        if (!store.Open(file_)) _exit(11);
        if (!store.SetInt("Kept", 7)) _exit(12);
        // This write has to be refused; each check around it has its own exit code, 10 to 15,
        // since an assertion failing in the child would not reach the parent.
        if (store.SetString("Huge", std::string(2 * 1024 * 1024, 'h'))) _exit(13);
        if (!log.Contains("cannot write 'Huge'")) _exit(14);
        if (store.GetInt("Kept") != 7 || store.HasKey("Huge")) _exit(15);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "child died from signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0);

    LogCapture log;
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file_));
    EXPECT_EQ(store.GetInt("Kept"), 7);
    EXPECT_FALSE(store.HasKey("Huge"));
    // The parent runs without the limit. A new write succeeding shows that the failed one left the
    // file usable.
    EXPECT_TRUE(store.SetInt("After", 1));
    EXPECT_TRUE(log.Lines().empty());
}

// Another process holds the file's write lock (as an open transaction would). Writes
// return at once with the change held: readable here, reported once, written when the
// lock goes, in the order made.
TEST_F(PreferenceStoreTest, ChangesMadeWhileAnotherProcessHoldsTheLockAreHeldAndWrittenLater) {
    LogCapture log;
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file_));
    // These two are in the file before the lock is taken, so the held delete and the held raise
    // have a stored state to work against.
    ASSERT_TRUE(store.SetInt("Gone", 1));
    ASSERT_TRUE(store.SetInt("Highscore", 50));
    sqlite3* other = HoldWriteLock(file_);

    EXPECT_TRUE(store.SetInt("Highscore", 120));
    EXPECT_TRUE(store.SetString("Name", "first"));
    EXPECT_TRUE(store.SetString("Name", "second"));
    EXPECT_TRUE(store.SetFloat("Volume", 0.5f));
    store.DeleteKey("Gone");
    // Compared with the held 120 and not with the 50 in the file: 100 leaves 120 in place, then
    // 130 beats it.
    EXPECT_TRUE(store.RaiseInt("Highscore", 100).best == 120);
    EXPECT_TRUE(store.RaiseInt("Highscore", 130).raised);
    EXPECT_EQ(store.GetInt("Highscore"), 130);
    EXPECT_EQ(store.GetString("Name"), "second");
    EXPECT_EQ(store.GetFloat("Volume"), 0.5f);
    EXPECT_FALSE(store.HasKey("Gone"));
    EXPECT_TRUE(store.HasHeldChanges());
    // Flush reports false while the lock is still held, and the changes must stay held for the
    // later attempt.
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(log.Count("is locked by another program"), 1) << "reported once";
    for (const auto& line : log.Lines())
        EXPECT_NE(line.level, LogLevel::Error) << "a lock that is waited out is no error: " << line.text;

    // The commit frees the lock, so the same Flush call that failed above now succeeds and empties
    // the held changes.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(store.Flush());
    EXPECT_FALSE(store.HasHeldChanges());
    EXPECT_TRUE(log.Contains("the held changes are written"));
    store.Close();

    PreferenceStore again;
    ASSERT_TRUE(again.Open(file_));
    EXPECT_EQ(again.GetInt("Highscore"), 130);
    EXPECT_EQ(again.GetString("Name"), "second");
    EXPECT_EQ(again.GetFloat("Volume"), 0.5f);
    EXPECT_FALSE(again.HasKey("Gone"));
}

// Closing waits longer for the lock than a frame may, and writes what was held.
TEST_F(PreferenceStoreTest, CloseWritesHeldChangesOnceTheLockGoes) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file_));
    store.SetInt("Keep", 1);
    store.DeleteAll();
    sqlite3* other = HoldWriteLock(file_);
    store.SetInt("Late", 9);
    // Confirms that the write was really held; without this the test could pass without Close
    // having had anything to write.
    ASSERT_TRUE(store.HasHeldChanges());
    // The lock is released from a second thread because Close blocks this one. The thread is
    // joined before the connection is closed, as it still uses it until then.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    store.Close();
    release.join();
    sqlite3_close(other);
    PreferenceStore again;
    ASSERT_TRUE(again.Open(file_));
    EXPECT_EQ(again.GetInt("Late"), 9);
}

// Raise and Add change a stored integer in one statement, starting from what is there.
TEST_F(PreferenceStoreTest, RaiseAndAddStartFromWhatIsStored) {
    enum Op { kRaise, kAdd };
    // One row per starting state. Results beyond 32 bits stop at the limit: 2147483647 + 1 stays
    // 2147483647. A stored 5000000000 still beats a raise to 2000000000, so raised is false and
    // the best reads as INT32_MAX.
    struct Case {
        const char* stored;  // SQL for the stored row, or null for none
        Op op;
        std::int32_t value;
        // Expected both as the call's return value and from a later GetInt.
        std::int32_t after;
        bool raised = false;  // Raise only
    } cases[] = {
        {nullptr, kRaise, 5, 5, true},
        {"1, 10", kRaise, 5, 10, false},
        {"1, 10", kRaise, 10, 10, false},
        {"1, 10", kRaise, 11, 11, true},
        {"2, 99.5", kRaise, 7, 7, true},  // a float under the key is no integer best
        {"1, 5000000000", kRaise, 2000000000, INT32_MAX, false},
        {nullptr, kAdd, 1, 1},
        {"1, 41", kAdd, 1, 42},
        {"1, 10", kAdd, -3, 7},
        {"2, 99.5", kAdd, 1, 1},  // a float is no count: it starts again
        {"3, 'seven'", kAdd, 1, 1},
        {"1, 2147483647", kAdd, 1, INT32_MAX},
        {"1, -2147483648", kAdd, -1, INT32_MIN},
        {"1, 5000000000", kAdd, 1, INT32_MAX},  // beyond 32 bits already
    };
    for (const Case& c : cases) {
        LogCapture log;
        // A file per case, so that no row under "Key" is left from the case before.
        const fs::path file = file_.parent_path() / ("case-" + std::to_string(&c - cases) + ".sqlite");
        PreferenceStore store;
        ASSERT_TRUE(store.Open(file));
        // Must follow Open, which creates the table this inserts into.
        if (c.stored) PutRow(file, "Key", c.stored);
        const std::string what = std::string(c.stored ? c.stored : "none") + (c.op == kRaise ? " <- " : " + ") +
                                 std::to_string(c.value);
        if (c.op == kRaise) {
            const PreferenceStore::Raise r = store.RaiseInt("Key", c.value);
            EXPECT_EQ(r.raised, c.raised) << what;
            EXPECT_EQ(r.best, c.after) << what;
        } else {
            EXPECT_EQ(store.AddInt("Key", c.value), c.after) << what;
        }
        EXPECT_EQ(store.GetInt("Key"), c.after) << what;
    }
}

// Copies of a file's store, each changed on its own, change nothing of the file until
// their writes are replayed onto it; then raises and additions combine as if each copy
// had written the file itself, in the order replayed.
TEST_F(PreferenceStoreTest, CopiesStartFromTheFileAndTheirReplayedWritesCombine) {
    LogCapture log;
    PreferenceStore file;
    ASSERT_TRUE(file.Open(file_));
    for (const auto& e : MixedEntries()) Store(file, e);
    file.SetInt("Best", 100);
    file.SetInt("GamesPlayed", 7);
    file.SetString("Gone", "soon");
    // Taken once, after the file has its starting values; the three copies below open the same
    // bytes and so begin alike.
    const std::vector<std::uint8_t> snapshot = file.Snapshot();
    ASSERT_FALSE(snapshot.empty());

    struct Copy {
        std::int32_t score;
        bool deletes;
    } const copies[] = {{250, false}, {180, true}, {90, false}};
    std::vector<PreferenceStore::WriteLog> logs;
    for (const Copy& c : copies) {
        PreferenceStore copy;
        ASSERT_TRUE(copy.OpenCopy(snapshot));
        EXPECT_FALSE(copy.IsPersistent());
        for (const auto& e : MixedEntries()) ExpectStored(copy, e);
        EXPECT_EQ(copy.GetInt("Best"), 100) << "every copy starts where the file stood";
        EXPECT_EQ(copy.GetInt("GamesPlayed"), 7);
        // Recording is switched on after the checks of the starting state and before the changes
        // that are to be replayed.
        copy.RecordWrites(true);
        copy.RaiseInt("Best", c.score);
        // Each copy sees 7 + 1 = 8, since none knows of the others.
        EXPECT_EQ(copy.AddInt("GamesPlayed", 1), 8);
        copy.SetFloat("Volume", 0.25f);
        if (c.deletes) copy.DeleteKey("Gone");
        logs.push_back(copy.TakeWrites());
        EXPECT_TRUE(copy.TakeWrites().empty()) << "taken once";
    }
    EXPECT_EQ(file.GetInt("Best"), 100) << "the copies wrote nothing of the file";
    EXPECT_EQ(file.GetInt("GamesPlayed"), 7);
    // The logs hold operations and not results. Three additions give 7 + 1 + 1 + 1 = 10 where
    // storing each copy's 8 would give 8, and the raises to 250, 180 and 90 leave 250.
    for (const auto& writes : logs) file.Replay(writes);
    EXPECT_EQ(file.GetInt("Best"), 250) << "the best of the copies, not the last";
    EXPECT_EQ(file.GetInt("GamesPlayed"), 10) << "every copy's game counted";
    EXPECT_EQ(file.GetFloat("Volume"), 0.25f);
    EXPECT_FALSE(file.HasKey("Gone"));
    EXPECT_EQ(file.GetString("Long"), std::string(100000, 'x')) << "what no copy touched stays";

    // A copy of nothing (no file yet) is an empty store; a copy of garbage says so and is empty.
    PreferenceStore empty;
    // No bytes counts as success, unlike the garbage below, which returns false; both leave a
    // store that can be used.
    EXPECT_TRUE(empty.OpenCopy({}));
    EXPECT_FALSE(empty.HasKey("Best"));
    const std::vector<std::uint8_t> garbage(4096, 0x5a);
    PreferenceStore bad;
    EXPECT_FALSE(bad.OpenCopy(garbage));
    EXPECT_GE(log.Count("the copy is not a usable store; starting an empty one"), 1);
    bad.SetInt("Works", 1);
    EXPECT_EQ(bad.GetInt("Works"), 1) << "a store that plays on";
}

// Several processes counting into one file, one of them while another program holds the
// lock for a moment: every addition is kept.
TEST_F(PreferenceStoreTest, AdditionsFromSeveralProcessesAreAllCounted) {
    constexpr int kProcesses = 6, kEach = 40;
    {
        PreferenceStore store;
        // Creates the file and its table beforehand, so that the processes compete over additions
        // and not over setting up the store.
        ASSERT_TRUE(store.Open(file_));
    }
    sqlite3* other = nullptr;
    std::thread release;
    const std::vector<int> codes = test::RunTogether(
        kProcesses,
        [&](int) {
            LogCapture log;
            PreferenceStore store;
            if (!store.Open(file_)) return 11;
            for (int n = 0; n < kEach; ++n) {
                store.AddInt("Count", 1);
                // Flushes at n = 0, 8, 16, 24 and 32. The result is ignored because it may be
                // false while the lock is held; Close makes the last attempt.
                if (n % 8 == 0) store.Flush();
            }
            store.Close();
            // Results travel as exit codes: 11 for a failed open, 12 if the store logged that
            // changes are lost.
            return log.Contains("are lost") ? 12 : 0;
        },
        [&] {  // they start against the lock
            other = HoldWriteLock(file_);
            release = std::thread([other] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
            });
        });
    release.join();
    sqlite3_close(other);
    EXPECT_EQ(codes, std::vector<int>(kProcesses, 0));
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file_));
    // 6 processes with 40 additions make 240. A process that read the count and wrote back a stale
    // sum would leave less.
    EXPECT_EQ(store.GetInt("Count"), kProcesses * kEach);
}

// Additions held while the file is locked combine with what else is held for the key.
TEST_F(PreferenceStoreTest, HeldAdditionsCombineWithOtherHeldChanges) {
    LogCapture log;
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file_));
    ASSERT_TRUE(store.SetInt("Added", 5));
    ASSERT_TRUE(store.SetInt("Replaced", 5));
    ASSERT_TRUE(store.SetInt("Raised", 5));
    sqlite3* other = HoldWriteLock(file_);
    // AddInt returns the value as this store sees it, the stored 5 plus what is held: 7, then 10.
    EXPECT_EQ(store.AddInt("Added", 2), 7);
    EXPECT_EQ(store.AddInt("Added", 3), 10);
    ASSERT_TRUE(store.SetInt("Replaced", 100));
    EXPECT_EQ(store.AddInt("Replaced", 1), 101);
    EXPECT_EQ(store.AddInt("Raised", 1), 6);
    EXPECT_TRUE(store.RaiseInt("Raised", 9).raised);
    EXPECT_EQ(store.AddInt("New", 4), 4);
    store.DeleteKey("New");
    // The delete cancels the held 4, so counting starts again at 1 instead of reaching 5.
    EXPECT_EQ(store.AddInt("New", 1), 1);
    ASSERT_TRUE(store.HasHeldChanges());
    // Meanwhile another program adds to the file.
    ASSERT_EQ(sqlite3_exec(other, "UPDATE prefs SET value = value + 1000 WHERE key = 'Added'", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(store.Flush());
    store.Close();
    PreferenceStore again;
    ASSERT_TRUE(again.Open(file_));
    // The file went from 5 to 1005 under the lock and the held 2 + 3 were added to that. Writing
    // the locally seen 10 would have erased the other program's 1000.
    EXPECT_EQ(again.GetInt("Added"), 1010);
    // The addition followed a held set, so it became part of it: 100 + 1.
    EXPECT_EQ(again.GetInt("Replaced"), 101);
    EXPECT_EQ(again.GetInt("Raised"), 9);
    EXPECT_EQ(again.GetInt("New"), 1);
}

// A value written by something else beyond 32 bits is not wrapped into another number.
TEST_F(PreferenceStoreTest, AnIntegerBeyond32BitsReadsAsTheNearest32BitValueWithAWarning) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file_));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    // The rows go in after the store was opened, so GetInt has to find them in the file. Cutting
    // 5000000000 down to its low 32 bits would give 705032704, a believable but wrong score.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO prefs VALUES('Big', 1, 5000000000), ('Small', 1, -5000000000)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    LogCapture log;
    EXPECT_EQ(store.GetInt("Big"), INT32_MAX);
    EXPECT_EQ(store.GetInt("Small"), INT32_MIN);
    EXPECT_TRUE(log.Contains("'Big' holds 5000000000, beyond 32 bits"));
}

// Instances started together on a fresh data folder: none of them may claim that the
// write-ahead log is unavailable (it is the others opening at the same moment).
TEST_F(PreferenceStoreTest, InstancesOpeningTogetherAllGetTheWriteAheadLog) {
    constexpr int kInstances = 16;
    const std::vector<int> codes = test::RunTogether(kInstances, [&](int i) {
        LogCapture log;
        PreferenceStore store;
        // The file does not exist beforehand, so the instances also race to create it. Each writes
        // a key of its own, which lets the parent tell whose write is missing.
        if (!store.Open(file_)) return 11;
        if (!store.SetInt("Instance" + std::to_string(i), i)) return 12;
        store.Close();
        return log.Contains("write-ahead log unavailable") ? 13 : 0;
    });
    EXPECT_EQ(codes, std::vector<int>(kInstances, 0)) << "13: it claimed there was no write-ahead log";
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file_));
    // The default -1 is no instance's number, so a lost write cannot look like instance 0.
    for (int i = 0; i < kInstances; ++i) EXPECT_EQ(store.GetInt("Instance" + std::to_string(i), -1), i);
}

} // namespace
} // namespace bulwark::engine
