/*
 * Drives the process-wide log through its three outlets, the capture, the terminal and the file,
 * and checks which levels are live, how the file rotates and whether lines stay whole under
 * threads and processes. The outlets and levels are global, so a test that changes them has to put
 * them back. The file tests share a fixture that does this and gives them an empty folder. They
 * detach the file with an empty path before reading it, then judge the log by the text on disk.
 */
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace bulwark::engine;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so the searches that expect a text fail
// on it.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct LogFileTest : ::testing::Test {
    // The process id keeps test processes running side by side out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("bulwark-log-" + std::to_string(getpid()));
    fs::path file = dir / "bulwark.log";
    void SetUp() override {
        // Clears what an earlier process with the same id may have left, as old lines would be
        // appended to and counted.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Detached before the folder goes, so that no later test writes to a removed file. The
        // terminal level returns to Warning, which the level test below takes as its starting
        // point.
        Log::SetFile({});
        Log::SetTerminalLevel(LogLevel::Warning);
        fs::remove_all(dir);
    }
};

} // namespace

TEST(Log, CaptureTakesEveryLevelAndLevelsGateWhereLinesGo) {
    {
        // The block ends the capture's life before the checks that follow it; while it exists,
        // even Debug counts as enabled.
        LogCapture log;
        Log::Debug("d");
        Log::Info("i");
        EXPECT_TRUE(Log::Enabled(LogLevel::Debug));
        ASSERT_EQ(log.Lines().size(), 2u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Debug);
    }
    // Without a capture or a file only the terminal's levels are live.
    EXPECT_FALSE(Log::Enabled(LogLevel::Info));
    EXPECT_TRUE(Log::Enabled(LogLevel::Warning));
    Log::SetTerminalLevel(LogLevel::Debug);
    EXPECT_TRUE(Log::Enabled(LogLevel::Debug));
    // This test has no fixture to restore the level, so it does it itself.
    Log::SetTerminalLevel(LogLevel::Warning);
}

// Notices about the run are told once a text and level while that is asked for (from
// any thread), and as often as they come otherwise; ordinary lines always.
TEST(Log, RunNoticesAreToldOnceWhileAskedTo) {
    for (const bool once : {true, false}) {
        SCOPED_TRACE(once);
        LogCapture log;
        Log::SetRunNoticesOnce(once);
        // Four threads each give the same text at two levels. Told once per text and level, that
        // makes 2 lines; otherwise 4 times 2 makes 8. The plain warning comes 4 times in both
        // passes.
        std::vector<std::thread> worlds;
        for (int i = 0; i < 4; ++i)
            worlds.emplace_back([] {
                Log::RunNotice(LogLevel::Error, "feed: unreachable");
                Log::RunNotice(LogLevel::Info, "feed: unreachable");
                Log::Warning("the volley stopped");
            });
        for (std::thread& w : worlds) w.join();
        Log::RunNotice(LogLevel::Error, "service: locked");
        // Switched off before the checks, so the setting does not leak into later tests.
        Log::SetRunNoticesOnce(false);
        EXPECT_EQ(log.Count("feed: unreachable"), once ? 2 : 8);
        EXPECT_EQ(log.Count("service: locked"), 1);
        EXPECT_EQ(log.Count("the volley stopped"), 4);
    }
}

TEST_F(LogFileTest, FileTakesInfoAndAboveWithTheTextUnchanged) {
    ASSERT_TRUE(Log::SetFile(file));
    EXPECT_TRUE(Log::Enabled(LogLevel::Info));
    EXPECT_FALSE(Log::Enabled(LogLevel::Debug));
    Log::Debug("only for developers");
    Log::Info("music list counter: 0");
    Log::SetTerminalLevel(LogLevel::Error);  // keep the test's own output clean
    // Below the terminal's level now, yet it must reach the file, whose threshold does not follow
    // the terminal's.
    Log::Warning("a warning");
    Log::SetFile({});
    const std::string text = Slurp(file);
    EXPECT_EQ(text.find("only for developers"), std::string::npos);
    EXPECT_NE(text.find(" info: music list counter: 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" warning: a warning\n"), std::string::npos) << text;
    // Reopening appends rather than truncating.
    ASSERT_TRUE(Log::SetFile(file));
    Log::Info("second run");
    Log::SetFile({});
    EXPECT_NE(Slurp(file).find("music list counter: 0"), std::string::npos);
}

TEST_F(LogFileTest, FileRotatesAtTheLimitKeepingTwoFiles) {
    ASSERT_TRUE(Log::SetFile(file));
    const std::string filler(200, 'x');
    // The filler alone comes to about 2.5 times the limit, and the prefixes add to that. Two files
    // cannot hold it, so at least two rotations take place and the oldest lines have to be
    // discarded.
    const int lines = static_cast<int>(2.5 * Log::kRotateBytes / filler.size());
    for (int i = 0; i < lines; ++i) Log::Info(std::to_string(i) + " " + filler);
    Log::Info("the last line");
    Log::SetFile({});
    fs::path older = file;
    // Appends to the file name without a separator, giving "bulwark.log.1" in the same folder.
    older += ".1";
    ASSERT_TRUE(fs::exists(older));
    EXPECT_FALSE(fs::exists(dir / "bulwark.log.2"));
    // Counting the entries also catches leftovers under names the test does not know.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 2);
    EXPECT_LE(fs::file_size(file), Log::kRotateBytes);
    EXPECT_LE(fs::file_size(older), Log::kRotateBytes);
    // A line here is well under 400 bytes, so the older file must have been filled until the next
    // line no longer fitted, not rotated early.
    EXPECT_GT(fs::file_size(older), Log::kRotateBytes - 400);
    const std::string current = Slurp(file);
    EXPECT_NE(current.find("the last line"), std::string::npos);
    // The two files hold the most recent lines without a gap.
    const std::size_t at = current.find("info: ") + 6;
    // Takes the number between "info: " and the next space, which is the counter of the oldest
    // line in the current file.
    const int firstKept = std::stoi(current.substr(at, current.find(' ', at) - at));
    const std::string previous = "info: " + std::to_string(firstKept - 1) + " " + filler + "\n";
    const std::string old = Slurp(older);
    EXPECT_EQ(old.substr(old.size() - previous.size()), previous);
}

// Instances writing one file together keep both files within the limit, every line whole.
TEST_F(LogFileTest, SeveralWritersKeepTheFilesWithinTheLimit) {
    constexpr int kWriters = 6;
    const std::string filler(150, 'y');
    // Six writers at half the limit each produce three times the limit, so rotation is certain and
    // some lines are dropped. That is why the test checks sizes and whole lines but does not count
    // them.
    const int lines = static_cast<int>(0.5 * Log::kRotateBytes / filler.size());  // 3 MB in all
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        // Separate processes share no memory, so they cannot rely on a common lock or byte count
        // inside the program; they meet only at the file.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child leaves through _exit, so it neither runs the parent's exit handlers nor
            // returns into the test runner. Code 11 tells a failed open from other ends.
            if (!Log::SetFile(file)) _exit(11);
            for (int i = 0; i < lines; ++i) Log::Info(std::to_string(w) + " " + filler);
            Log::SetFile({});
            _exit(0);
        }
        pids.push_back(pid);
    }
    // All children must be done before the folder is examined, or a rotation could still be under
    // way.
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    fs::path older = file;
    older += ".1";
    ASSERT_TRUE(fs::exists(older));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 2);
    for (const fs::path& p : {file, older}) {
        EXPECT_LE(fs::file_size(p), Log::kRotateBytes) << p;
        std::istringstream in(Slurp(p));
        // From " info: " to the end a whole line has 7 characters of label, 2 for the one-digit
        // writer and its space, and 150 of filler: 159. Torn or joined lines give another length.
        for (std::string line; std::getline(in, line);)
            ASSERT_EQ(line.size() - line.find(" info: "), 7 + 2 + filler.size()) << p << ": " << line;
    }
    EXPECT_GT(fs::file_size(older), Log::kRotateBytes / 2) << "rotated when full, not by one writer's count";
}

TEST_F(LogFileTest, UnopenableOrFullFileIsReportedAndLoggingGoesOn) {
    // The parent folder does not exist and is not created for the log; a refused file must leave
    // Info switched off, too.
    EXPECT_FALSE(Log::SetFile(dir / "missing" / "bulwark.log"));
    EXPECT_FALSE(Log::Enabled(LogLevel::Info));
    if (fs::exists("/dev/full")) {
        // This Linux device opens normally but fails each write as if the disk were full, so the
        // error comes at the first line and not at SetFile.
        ASSERT_TRUE(Log::SetFile("/dev/full"));
        Log::Info("lost");  // reported once on the terminal; the file is dropped
        EXPECT_FALSE(Log::Enabled(LogLevel::Info));
        Log::Info("still fine");
    }
    LogCapture log;
    Log::Info("captured");
    EXPECT_TRUE(log.Contains("captured"));
}

// The sign-in worker and Worlds on other threads log while the frame does: every line
// arrives once and whole, in the capture and in the file.
TEST_F(LogFileTest, LinesFromSeveralThreadsArriveWholeAndOnce) {
    constexpr int kThreads = 4, kLines = 200;
    auto writeAll = [] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < kLines; ++i) Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i));
            });
        for (auto& t : threads) t.join();
    };
    {
        LogCapture capture;
        writeAll();
        // 4 threads with 200 lines each make 800; a lost or doubled line changes the sum, and the
        // counts per thread show whose it was.
        ASSERT_EQ(capture.Lines().size(), static_cast<std::size_t>(kThreads * kLines));
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(capture.Count("thread " + std::to_string(t) + " line "), kLines);
    }
    ASSERT_TRUE(Log::SetFile(file));
    writeAll();
    Log::SetFile({});
    std::istringstream lines(Slurp(file));
    std::vector<int> perThread(kThreads);
    for (std::string line; std::getline(lines, line);) {
        // "YYYY-mm-dd HH:MM:SS info: thread T line N", never two lines run together
        int t = -1, i = -1;
        // The first 19 characters are the timestamp and the next 14 the label, so the numbers
        // start at 33. The length test comes first because compare throws when its start lies past
        // the end. Rebuilding the line from the parsed numbers then rejects anything trailing
        // them, such as a second line run on.
        const bool whole = line.size() > 20 && line.compare(19, 14, " info: thread ") == 0 &&
                           std::sscanf(line.c_str() + 33, "%d line %d", &t, &i) == 2 && t >= 0 && t < kThreads &&
                           line == line.substr(0, 33) + std::to_string(t) + " line " + std::to_string(i);
        EXPECT_TRUE(whole) << line;
        // Counted only when whole, since t is a valid index only then.
        if (whole) ++perThread[t];
    }
    for (int n : perThread) EXPECT_EQ(n, kLines);
}
