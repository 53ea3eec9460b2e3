// Runs the real executable the way a player or a script would.
#include "app/InputScript.h"
#include "common/ReplayFile.h"
#include "engine/PreferenceStore.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// A finished command and what it printed. The status is -1 when the shell could not be started or
// did not exit normally. No test expects that value, so such a run fails its status check instead
// of passing for one that ran.
struct ExecResult {
    int status;
    std::string output;
};

// A shell command's output and exit status.
ExecResult Shell(const std::string& cmd) {
    // Starting from -1 covers the early return when popen fails.
    ExecResult r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    // Reading goes on to the end of the stream before pclose, so a command that prints more than
    // the pipe holds is not left blocked on a write while the test waits for it to end.
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    // pclose waits for the shell and returns a raw wait status, which has to be taken apart. Exit
    // code 2, for instance, does not arrive as the number 2 until WEXITSTATUS has unpacked it.
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// `env` goes before the program (VAR=value ...); with stderrOnly the output is stderr alone.
ExecResult Exec(const std::string& args, const std::string& workDir = {}, const std::string& env = {},
                bool stderrOnly = false) {
    // The order of the redirections matters: `2>&1 >/dev/null` first points stderr at the pipe and
    // then drops stdout. The other way round, both would go to /dev/null. The arguments are pasted
    // in unquoted and the shell splits them, so a caller quotes what must stay one word, as
    // `--scene ''` does to pass an empty value.
    std::string cmd = env + " " + std::string(BULWARK_EXE) + " " + args + (stderrOnly ? " 2>&1 >/dev/null" : " 2>&1");
    // The cd goes in front of the whole command, so the variables in env still stand directly
    // before the program. If the cd fails, && keeps the program from running and the status is not
    // 0. Callers pass a folder here when their script writes files under relative names such as
    // over-1.png.
    if (!workDir.empty()) cmd = "cd '" + workDir + "' && " + cmd;
    return Shell(cmd);
}

// Makes an empty folder for one test and returns its path, for example bulwark-cli-shot-4321 under
// the system's temporary folder for process 4321. The process id keeps test programs running side
// by side apart, and removing the folder first clears what an earlier process with the same id
// left. Calling it twice with one name in the same process empties the first caller's folder.
std::string TempDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / (std::string("bulwark-cli-") + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// The first lines of a script that starts a game from the menu, as a player does.
constexpr const char* kMenuToGame =
    "wait-scene MainMenu\n"
    "wait 30\n"
    "tap-ui InvitationNotNowButton\n"
    "wait 30\n"
    "tap-ui UpdateNoticeCloseButton\n"
    "wait 30\n"
    "tap-ui PlayButton\n"
    "wait-scene Game 600\n";

// Writes an input script; the path, for the command line.
std::string WriteScript(const std::string& path, const char* text) {
    // A failed open is reported with EXPECT because ASSERT returns without a value and cannot be
    // used in a function that returns a string. The path is returned even then, and the run that
    // is given it fails in turn. The text is written up to its first zero byte.
    std::FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        std::fputs(text, f);
        std::fclose(f);
    }
    return path;
}

} // namespace

// The options are looked for as plain substrings of the help text, so its layout and wording can
// change freely. An option dropped from the help fails here by name.
TEST(CommandLine, HelpListsEveryOptionAndExitsZero) {
    const ExecResult r = Exec("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* opt : {"--headless", "--frames", "--seed", "--data-dir", "--screenshot", "--autoplay",
                            "--games", "--jobs", "--stats-out", "--autoplay-policy", "--script", "--dev", "--version", "--now", "--ads", "--audio-out",
                            "--verbose", "--debug"})
        EXPECT_NE(r.output.find(opt), std::string::npos) << opt;
}

// Runs the executable once per table row and expects exit code 2 together with a piece of the
// message that names the problem. Wrong values, options that do not go together, and paths of the
// wrong kind (folders, pipes, devices, links) all have to be refused in this same way.
TEST(CommandLine, BadOptionsAndValuesExitTwoWithAClearMessage) {
    const std::string dir = TempDir("bad");
    // Writes the file and returns its path, so a table row can create its own script in the middle
    // of its argument string. The whole table is built before the loop starts, so the files are in
    // place by the first run.
    auto script = [&](const char* name, const char* text) { return WriteScript(dir + "/" + name, text); };
    const std::string pipe = dir + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);  // nobody writes it: reading it would wait for ever
    // The link's target does not exist. A run that wrote through the link would create
    // elsewhere.wav, and the check after the loop looks for exactly that.
    std::filesystem::create_symlink(dir + "/elsewhere.wav", dir + "/link.wav");
    // One byte over the limit. The first six newlines are replaced by the six characters of `wait
    // 1`, so the length stays kMaxBytes + 1 and the size is the one thing wrong with the script.
    std::string big(bulwark::app::InputScript::kMaxBytes + 1, '\n');
    big.replace(0, 6, "wait 1");
    // An escape sequence and a bell in front of a command. Printed raw they would act on the
    // terminal, so the message has to spell them out as \x1b and \x07.
    std::string badBytes = "\x1b[2J\x07wait 1\n";
    // The arguments are a std::string because many rows are put together from the folder's path at
    // run time, while the expected messages are literals.
    struct Case {
        std::string args;
        const char* says;
    } cases[] = {
        {"--bogus", "unknown option '--bogus'"},
        {"--frames", "needs a value"},
        {"--frames -3", "--frames needs a whole number"},
        {"--frames 12abc", "--frames needs a whole number"},
        {"--seed x", "--seed needs a whole number"},
        {"--size 10x10", "--size needs"},
        {"--size 8193x960", "each 160 to 8192 pixels"},
        {"--fps 0", "--fps needs a whole number"},
        {"--help=yes", "takes no value"},
        {"--frames 5 --audio-out x.wav", "--audio-out is for headless runs"},
        {"--headless --mute --audio-out x.wav", "leave out --mute"},
        {"--script /nonexistent/script.txt", "cannot read the input script"},
        {"--script " + dir, "it is a folder"},
        {"--script " + script("letters.txt", "wait abc\n"), "line 1: 'wait' needs a whole number of 1 or more, not 'abc'"},
        {"--script " + script("zero.txt", "wait 2\nwait 0\n"), "line 2: 'wait' needs a whole number"},
        {"--script " + script("negative.txt", "key space -4\n"), "'key' needs a whole number"},
        {"--script " + script("point.txt", "drag 1 2 3 nan 5\n"), "'drag' needs a pixel coordinate, not 'nan'"},
        {"--script " + pipe, "it is not a regular file"},
        {"--script /dev/zero", "it is not a regular file"},
        {"--script " + script("big.txt", big.c_str()), "it is larger than 1 MiB"},
        {"--script " + script("escape.txt", badBytes.c_str()), "unknown command '\\x1b[2J\\x07wait'"},
        {"--script " + script("bom-late.txt", "wait 1\n\xEF\xBB\xBFwait 1\n"), "line 2: unknown command '\\xef\\xbb\\xbfwait'"},
        {"--scene ''", "--scene needs a scene name"},
        {"--headless --frames 5 --fps 30", "--fps paces a window"},
        {"--fps 30 --script " + script("fps.txt", "wait 1\n"), "--fps paces a window"},
        {"--headless --frames 2 --audio-out " + pipe, ": it is a named pipe"},
        {"--headless --frames 2 --audio-out /dev/full", "--audio-out /dev/full: it is a device"},
        {"--headless --frames 2 --screenshot " + dir + "/link.wav", "it is a symbolic link"},
        {"--headless --frames 2 --screenshot " + dir, "it is a folder"},
        {"--verify", "--verify checks a replay: add --replay FILE"},
        {"--verify-stdin --replay x.bwreplay", "--verify-stdin reads the replays' paths from standard input"},
        {"--replay x.bwreplay --autoplay", "--replay plays a recorded game"},
        {"--replay /nonexistent/game.bwreplay", "cannot read /nonexistent/game.bwreplay"},
        {"--replay " + script("text.bwreplay", "wait 3\n") + " --verify", "not a replay"},
        {"--window", "--window is for scripts"},
        {"--jobs 0", "--jobs needs a whole number from 1 to 256"},
        {"--headless --stats-out x.csv", "--stats-out is for --autoplay"},
        {"--headless --autoplay --games 1 --stats-out " + dir, ": it is a folder; only a regular file is replaced"},
        {"--autoplay --autoplay-policy clever", "--autoplay-policy is aimed or simple, not 'clever'"},
        {"--headless --jobs 4", "--jobs is for --autoplay"},
        {"--autoplay --games 2 --jobs 4", "--jobs plays games side by side without a window"},
        {"--headless --autoplay --games 2 --jobs 2 --screenshot x.png", "leave out --screenshot"},
    };
    for (const auto& c : cases) {
        // The case's own arguments come last on purpose: in the row with a bare `--frames`,
        // nothing may follow it. With --data-dir behind it, that word would stand where the value
        // is missing.
        const ExecResult r = Exec("--data-dir " + dir + "/data " + c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << " printed: " << r.output;
        // Checked for every row and not just the one with the control bytes: no message may pass a
        // raw escape or bell byte on to the terminal.
        EXPECT_EQ(r.output.find_first_of("\x1b\x07"), std::string::npos) << c.args << ": raw control bytes";
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/elsewhere.wav")) << "the link was not followed";
    // A byte-order mark at the start is the editor's, not a command.
    const ExecResult bom = Exec("--script " + script("bom.txt", "\xEF\xBB\xBFwait 2\n") + " --data-dir " + dir + "/data");
    EXPECT_EQ(bom.status, 0) << bom.output;
    std::filesystem::remove_all(dir);
}

// The data folder is the test's folder itself, so preferences.sqlite is expected directly in it,
// next to the picture.
TEST(CommandLine, HeadlessRunWritesAScreenshotAndKeepsFilesInTheDataDir) {
    const std::string dir = TempDir("shot");
    const std::string shot = dir + "/menu.png";
    const ExecResult r = Exec("--headless --frames 20 --seed 1 --data-dir " + dir + " --screenshot " + shot);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(std::filesystem::exists(shot));
    EXPECT_TRUE(std::filesystem::exists(dir + "/preferences.sqlite"));
    std::filesystem::remove_all(dir);
}

// Three runs share one environment and one home folder. The plain run must leave stderr empty and
// put its messages in the log; the verbose runs must show them on stderr. None of them may leave a
// trace of a sound client in the home folder.
TEST(CommandLine, PlainHeadlessRunIsSilentOnTheTerminalLogsToItsFileAndTouchesNoSoundServer) {
    const std::string dir = TempDir("quiet");
    const std::string home = dir + "/home";
    std::filesystem::create_directories(home);
    // With the two variables unset and HOME on a fresh folder, a PulseAudio client would have to
    // fall back on its files below HOME. A .config/pulse folder there is the sign that one was
    // started.
    const std::string env = "env -u XDG_RUNTIME_DIR -u PULSE_SERVER HOME=" + home;
    // The last argument selects stderr alone, so the comparison with an empty string below is
    // about stderr and leaves stdout out of it.
    const ExecResult r = Exec("--headless --frames 120 --data-dir " + dir + "/data", {}, env, true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    // The log lies in the state folder below the data folder. The text looked for includes the
    // level before the message and the newline after it, so the message has to end its line there.
    std::ifstream log(dir + "/data/state/bulwark.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find(" info: Sound/Music On\n"), std::string::npos) << text.str();
    EXPECT_FALSE(std::filesystem::exists(home + "/.config/pulse"));

    // The same message the plain run put in its log now has to come out on stderr, with the
    // program's name in front in place of the level. With --mute a different message is expected.
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"--verbose", "bulwark: Sound/Music On\n"},
        {"--verbose --mute", "sound is muted"},
    };
    for (const auto& c : cases) {
        const ExecResult v = Exec(std::string("--headless --frames 2 ") + c.args + " --data-dir " + dir + "/data", {},
                                  env, true);
        EXPECT_EQ(v.status, 0) << c.args;
        EXPECT_NE(v.output.find(c.says), std::string::npos) << c.args << " printed: " << v.output;
        EXPECT_EQ(v.output.find("running silent"), std::string::npos) << c.args << " printed: " << v.output;
    }
    // Looked at again because the verbose runs used the same home folder after the first check.
    EXPECT_FALSE(std::filesystem::exists(home + "/.config/pulse"));
    std::filesystem::remove_all(dir);
}

// A picture can fail at the --screenshot option or at a script's screenshot command. Any exit code
// but 0 is accepted, since a bad target may be found before the run or while writing. The message
// decides whether it failed for the right reason.
TEST(CommandLine, AScreenshotThatWasNotWrittenFailsTheRun) {
    const std::string dir = TempDir("badshot");
    // The script has more to do after the failing screenshot. Whether the run stops there or
    // carries on to the end, the failure has to show in its exit code.
    const std::string script = WriteScript(dir + "/shot.txt", "wait 2\nscreenshot /dev/full\nwait 2\n");
    struct Case {
        std::string args;
        const char* says;
    } cases[] = {
        {"--headless --frames 2 --screenshot /dev/full", "it is a device"},
        {"--headless --frames 2 --screenshot " + dir + "/missing/x.png", "could not write the screenshot"},
        {"--script " + script, "was not written"},
    };
    for (const Case& c : cases) {
        // Leaves out the rows that name /dev/full on systems without that device. It looks at the
        // arguments alone, so the row whose script names the device inside the file still runs.
        if (!std::filesystem::exists("/dev/full") && c.args.find("/dev/full") != std::string::npos) continue;
        const ExecResult r = Exec(c.args + " --data-dir " + dir + "/data");
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << " printed: " << r.output;
    }
    std::filesystem::remove_all(dir);
}

// Plays three games without a window, writes their sound to a file and checks the samples
// themselves: enough of them, none beyond full scale, and not silence.
TEST(CommandLine, AutoplayWritesItsSoundAsAWaveThatStaysWithinFullScale) {
    const std::string dir = TempDir("sound");
    const std::string wav = dir + "/out.wav";
    const ExecResult r = Exec("--headless --autoplay --games 3 --seed 1 --data-dir " + dir + " --audio-out " + wav);
    ASSERT_EQ(r.status, 0) << r.output;
    const bulwark::test::FloatWav w = bulwark::test::ReadFloatWav(wav);
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.channels, 2);
    // The file's own count is in frames while the samples are interleaved, two to a frame: 48000
    // frames come with 96000 samples. A mismatch means the header and the data disagree.
    EXPECT_EQ(w.factFrames * 2, w.samples.size());
    // Thirty seconds of stereo is the lower bound. At 48000 frames a second that is 48000 * 2 * 30
    // = 2880000 samples.
    EXPECT_GT(w.samples.size(), static_cast<std::size_t>(w.sampleRate) * 2 * 30) << "three games last a while";
    float peak = 0;
    std::size_t over = 0;
    for (float v : w.samples) {
        peak = std::max(peak, std::fabs(v));
        // The comparison adds 1 for a sample beyond full scale and 0 otherwise. A sample of
        // exactly 1.0 or -1.0 still counts as within it.
        over += std::fabs(v) > 1.0f;
    }
    EXPECT_EQ(over, 0u);
    // A silent file would pass the full-scale check as well, so the loudest sample must also be
    // clearly above zero.
    EXPECT_GT(peak, 0.1f) << "the games were heard";

    // The folder `no` does not exist. The run must refuse the path with exit code 2, as it does a
    // bad option, and name the file it could not write.
    const ExecResult bad = Exec("--headless --frames 5 --data-dir " + dir + " --audio-out " + dir + "/no/out.wav");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("cannot write the sound to " + dir + "/no/out.wav"), std::string::npos) << bad.output;
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, WindowedRunOpensAWindowWhenADisplayExists) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (CI runs this under xvfb-run)";
    const std::string dir = TempDir("window");
    const ExecResult r = Exec("--frames 30 --mute --data-dir " + dir);
    EXPECT_EQ(r.status, 0) << r.output;
    // A run that fell back to headless could also exit 0, so the status alone would not show that
    // a window was opened.
    EXPECT_EQ(r.output.find("running headless"), std::string::npos) << r.output;
    std::filesystem::remove_all(dir);
}

// Windows opened together on one display take the focus from each other (no window
// manager gives it back); each run must still end, after its frames or its script. A
// run that hangs is killed after a generous guard, so a regression fails here instead of
// timing the whole suite out.
TEST(CommandLine, WindowedRunsStartedTogetherOnOneDisplayAllEnd) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (CI runs this under xvfb-run)";
    const std::string dir = TempDir("windows");
    const std::string script = WriteScript(dir + "/menu.txt", "wait-scene MainMenu\nwait 60\n");
    // The two ways a run can end by itself: after a number of frames, or at the end of its script.
    // The script needs --window because a scripted run does not open one by default; the table of
    // bad options shows --fps refused with --script for that reason.
    const std::vector<std::vector<std::string>> kinds = {{"--frames", "30"}, {"--window", "--script", script}};
    constexpr int kRuns = 6;
    for (const std::vector<std::string>& kind : kinds) {
        SCOPED_TRACE(kind[0]);
        // The runs are started with fork and execv instead of Shell, so these are the process ids
        // of the program itself. That allows polling all of them at once, and killing one that
        // hangs without hitting a shell in between.
        std::vector<pid_t> pids;
        for (int i = 0; i < kRuns; ++i) {
            // A data folder for each run, named after the kind and the number, such as
            // `--frames0`. The display is then what the runs share, not their preferences.
            const std::string data = dir + "/" + kind[0] + std::to_string(i);
            std::vector<std::string> args = {BULWARK_EXE, "--mute", "--data-dir", data};
            args.insert(args.end(), kind.begin(), kind.end());
            // The pointers refer to the strings in args, so args must not be changed once they are
            // taken. execv finds the end of the list by the null pointer added last.
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // The child's output is thrown away, so six runs do not write into the test's own
                // report.
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                execv(BULWARK_EXE, argv.data());
                // Reached when execv fails. _exit leaves without running the test program's exit
                // handlers or flushing its copied output buffers a second time. 127 is not 0, so
                // the run is reported as failed.
                _exit(127);
            }
            pids.push_back(pid);
        }
        // One guard of 120 seconds for the six runs of a kind together, counted from after the
        // last one was started.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // -1 stands for a run that has not ended. Exit codes lie between 0 and 255, so it cannot
        // be mistaken for one.
        std::vector<int> status(kRuns, -1);
        for (int done = 0; done < kRuns && std::chrono::steady_clock::now() < guard;) {
            for (int i = 0; i < kRuns; ++i) {
                int raw = 0;
                // With WNOHANG, waitpid returns 0 at once for a child still running and its id
                // once it has ended. The test for -1 comes first because a child that was already
                // collected cannot be waited for again.
                if (status[i] == -1 && waitpid(pids[i], &raw, WNOHANG) == pids[i]) {
                    // A run ended by a signal is noted as 128. Left at -1 it would be polled again
                    // and later reported as hanging.
                    status[i] = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
                    ++done;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (int i = 0; i < kRuns; ++i) {
            if (status[i] == -1) {
                // SIGKILL cannot be ignored, so the waitpid that follows may block: it collects
                // the child and leaves no zombie. The status stays -1, which makes the message
                // below say that the run never ended.
                kill(pids[i], SIGKILL);
                waitpid(pids[i], nullptr, 0);
            }
            EXPECT_EQ(status[i], 0) << "run " << i << (status[i] == -1 ? " never ended" : " failed");
        }
    }
    std::filesystem::remove_all(dir);
}

// One process goes from the menu through a game, a restart and a second game, back to the menu and
// out by the quit button. The script's last line names a scene that does not exist, so a run in
// which the button did nothing reaches it and fails.
TEST(CommandLine, ScriptedRunFromMenuThroughTwoGamesBackToMenuAndQuit) {
    const std::string dir = TempDir("flow");
    // The `wait 5` after each tap matters most for the restart, where the scene left and the scene
    // entered are both called Game. Without a pause, wait-scene could be met by the old one. The
    // joined string is a temporary, but it lives until WriteScript has returned, so passing its
    // c_str() is fine.
    const std::string script = WriteScript(dir + "/flow.txt",
                                           (std::string(kMenuToGame) +
                                           "play-until-gameover\n"
                                           "expect-scene Game\n"
                                           "wait 120\n"
                                           "screenshot over-1.png\n"
                                           "tap-ui RestartButton\n"
                                           "wait 5\n"
                                           "wait-scene Game 600\n"
                                           "play-until-gameover\n"
                                           "expect-scene Game\n"
                                           "wait 120\n"
                                           "screenshot over-2.png\n"
                                           "tap-ui ScoreMenuButton\n"
                                           "wait 5\n"
                                           "wait-scene MainMenu 600\n"
                                           "wait 30\n"
                                           "tap-ui QuitButton\n"
                                           "wait 600\n"
                                           "expect-scene never-reached\n").c_str());
    // The test's folder is also the working directory, because the script names its pictures
    // without a path.
    const ExecResult r = Exec("--seed 5 --data-dir " + dir + " --script " + script, dir);
    EXPECT_EQ(r.status, 0) << r.output;
    // Both games reached their end, and the quit button (not the script) ended the run.
    EXPECT_TRUE(std::filesystem::exists(dir + "/over-1.png"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/over-2.png"));
    // The failed line would be quoted in the output, so its absence backs up the exit code.
    EXPECT_EQ(r.output.find("never-reached"), std::string::npos) << r.output;
    std::filesystem::remove_all(dir);
}

// In a landscape window the panels resting beside the canvas fit inside the window;
// the scripted player must not wait for them to be answered.
TEST(CommandLine, ScriptedGameInALandscapeWindowReachesItsEnd) {
    const std::string dir = TempDir("landscape");
    const std::string script = WriteScript(dir + "/game.txt", "play-until-gameover 20000\nexpect-scene Game\n");
    // Starting in the Game scene skips the menu and its notices. What can hold the scripted player
    // up is then what the game itself shows at this size.
    const ExecResult r = Exec("--scene Game --size 1280x720 --seed 5 --data-dir " + dir + " --script " + script, dir);
    EXPECT_EQ(r.status, 0) << r.output;
    std::filesystem::remove_all(dir);
}

// A game played from the menu, in a window when there is a display and headless: its
// replay verifies headless to its score, plays back to it, and a changed copy fails
// naming a frame. The run keeps the game among the last ones and as the best.
TEST(CommandLine, ARecordedGameVerifiesAndAChangedOneNamesTheFrameWhereItWentAnotherWay) {
    std::vector<std::string> ways = {"--headless"};
    if (std::getenv("DISPLAY")) ways.push_back("--window --mute");  // CI runs this under xvfb-run
    // Both ways use the same folder name. The folder is removed at the end of each pass, and
    // TempDir empties it as well, so the windowed pass finds nothing of the headless one.
    for (const std::string& way : ways) {
        SCOPED_TRACE(way);
        const std::string dir = TempDir("replay");
        const std::string script =
            WriteScript(dir + "/game.txt", (std::string(kMenuToGame) + "play-until-gameover\nwait 10\n").c_str());
        const std::string file = dir + "/game.bwreplay";
        // A window's display libraries are unloaded at quit; unwound the slow way, what they
        // keep is named and the sanitizer's suppressions for them apply (see scripts/test.sh).
        const std::string env = way == "--headless" ? "" : "ASAN_OPTIONS=\"${ASAN_OPTIONS}:fast_unwind_on_malloc=0\"";
        const ExecResult played =
            Exec(way + " --seed 9 --data-dir " + dir + " --record " + file + " --script " + script, dir, env);
        ASSERT_EQ(played.status, 0) << played.output;
        // In a fresh folder the first game is both the latest and the best, so one run has to
        // leave both files.
        EXPECT_TRUE(std::filesystem::exists(dir + "/replays/last-1.bwreplay"));
        EXPECT_TRUE(std::filesystem::exists(dir + "/replays/best.bwreplay"));

        // No data folder of the recording is passed on. The check gets the replay file and nothing
        // else of that run.
        const ExecResult verified = Exec("--replay " + file + " --verify");
        EXPECT_EQ(verified.status, 0) << verified.output;
        int score = -1;
        // sscanf returns 1 only if the text before the number matches and a number follows. The
        // score read here is compared below with the playback's message and with the file's own
        // figure, so the test cannot go on without it.
        ASSERT_EQ(std::sscanf(verified.output.c_str(), "replay verified: score %d", &score), 1) << verified.output;
        // The playback gets a data folder of its own, so it cannot lean on the preferences or
        // replays that the recording left.
        const ExecResult shown = Exec("--headless --replay " + file + " --data-dir " + dir + "/other");
        EXPECT_EQ(shown.status, 0) << shown.output;
        EXPECT_NE(shown.output.find("replay: score " + std::to_string(score) + ", as recorded"), std::string::npos)
            << shown.output;

        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first iterator keep the compiler from reading this line
        // as the declaration of a function.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bulwark::ReplayReading reading = bulwark::ReadReplay(bytes);
        ASSERT_TRUE(reading.ok) << reading.error;
        EXPECT_EQ(reading.replay.finalScore, score);
        // Only the claimed score is changed and the recorded frames stay as they are. The replayed
        // game therefore runs just as before, and the difference shows when the scores are
        // compared at the end. For a recorded score of 120 the file now claims 127.
        reading.replay.finalScore += 7;
        const std::vector<std::uint8_t> claimed = bulwark::WriteReplay(reading.replay);
        // The stream is a temporary, destroyed at the end of this statement. The file is therefore
        // flushed and closed before the next run reads it.
        std::ofstream(dir + "/claimed.bwreplay", std::ios::binary)
            .write(reinterpret_cast<const char*>(claimed.data()), static_cast<std::streamsize>(claimed.size()));
        const ExecResult refused = Exec("--replay " + dir + "/claimed.bwreplay --verify");
        // Exit code 1 says that the replay was read but does not verify. A file that is no replay
        // ends with 2, as the table of bad options checks.
        EXPECT_EQ(refused.status, 1) << refused.output;
        // The game goes wrong at its end, so the frame named is the number of recorded frames.
        // With 5000 of them the message reads `diverged at frame 5000`.
        EXPECT_NE(refused.output.find("diverged at frame " + std::to_string(reading.replay.frames.size())),
                  std::string::npos)
            << refused.output;
        std::filesystem::remove_all(dir);
    }
}

// The board's verifiers keep one game running: a line in, a verdict out, and a replay
// that cannot be read or does not verify leaves the next ones as they would be alone.
TEST(CommandLine, VerifyingFromStandardInputAnswersEachReplayInOneProcess) {
    // Prepares three files from one recorded game: the game itself, a copy that claims 7 points
    // more, and a text file that is no replay.
    const std::string dir = TempDir("verify-stdin");
    const std::string good = dir + "/good.bwreplay", claimed = dir + "/claimed.bwreplay", text = dir + "/text.txt";
    const ExecResult played = Exec("--headless --autoplay --games 1 --seed 3 --data-dir " + dir + "/data --record " + good);
    ASSERT_EQ(played.status, 0) << played.output;
    std::ifstream in(good, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bulwark::ReplayReading reading = bulwark::ReadReplay(bytes);
    ASSERT_TRUE(reading.ok) << reading.error;
    // The raised score stays in this object, so the expected verdict further down takes the 7 off
    // again to get the real one.
    reading.replay.finalScore += 7;
    const std::vector<std::uint8_t> changed = bulwark::WriteReplay(reading.replay);
    std::ofstream(claimed, std::ios::binary)
        .write(reinterpret_cast<const char*>(changed.data()), static_cast<std::streamsize>(changed.size()));
    std::ofstream(text) << "wait 3\n";

    // printf repeats its format for each argument, which puts one path on each line. The good
    // replay comes first and last, with the two bad ones between, so the last answer shows whether
    // they left anything behind. Stderr is dropped, so the lines counted below are verdicts alone.
    const ExecResult answers = Shell("printf '%s\\n' " + good + " " + text + " " + claimed + " " + good + " | " +
                                     BULWARK_EXE + " --verify-stdin 2>/dev/null");
    // A pipeline's status is that of its last command, here the verifier. It is 0 although two
    // replays were turned down: a bad replay is an answer in this mode, not a failure of the run.
    EXPECT_EQ(answers.status, 0);
    std::vector<std::string> lines;
    std::istringstream said(answers.output);
    for (std::string line; std::getline(said, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << answers.output;
    const std::string verified = "replay verified: score " + std::to_string(reading.replay.finalScore - 7) + " in ";
    // rfind with position 0 can match only at the start of the line, so comparing with 0 tests for
    // a prefix without searching the rest.
    EXPECT_EQ(lines[0].rfind(verified, 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("replay cannot be read: " + text + ": not a replay", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("replay does not verify: ", 0), 0u) << lines[2];
    // The whole line has to be the same, including what follows `in `, so a verdict may not
    // contain anything that differs from one check to the next, such as elapsed time.
    EXPECT_EQ(lines[3], lines[0]);
    std::filesystem::remove_all(dir);
}

// A player's data folder where the rate prompt is due: it comes up in the recorded game
// and the "later" answer is part of the recording. The replay verifies without that
// folder, and playing it back in the folder leaves the player's preferences as they were.
TEST(CommandLine, AGameRecordedWithTheRatePromptDueVerifiesWithoutThePlayersFolder) {
    const std::string dir = TempDir("replay-prompt");
    const std::string data = dir + "/player", file = dir + "/game.bwreplay";
    // Reads the four preferences of the rate prompt in a fixed order; the index used below depends
    // on it. A key that was never stored reads as -1, which tells it apart from a stored 0. The
    // store is closed again before the values are returned, so the test does not hold the file
    // open during the next run.
    const auto rateKeys = [&data] {
        bulwark::engine::PreferenceStore store;
        EXPECT_TRUE(store.Open(data + "/preferences.sqlite"));
        std::vector<int> values;
        for (const char* key : {"AppRateCounter", "RateAppLater", "RateAppGoodTimeNow", "AppButtonDelayedCounter"})
            values.push_back(store.GetInt(key, -1));
        store.Close();
        return values;
    };
    {
        // The folder has to be made here because the test puts its preference there before the
        // program has run for the first time.
        std::filesystem::create_directories(data);
        bulwark::engine::PreferenceStore store;
        ASSERT_TRUE(store.Open(data + "/preferences.sqlite"));
        store.SetInt("AppRateCounter", 14);  // the next check asks
        store.Close();
    }
    const ExecResult played = Exec("--headless --autoplay --games 1 --seed 8 --data-dir " + data + " --record " + file);
    ASSERT_EQ(played.status, 0) << played.output;
    const std::vector<int> after = rateKeys();
    // Index 1 is RateAppLater. This is an ASSERT because without the prompt in the recording the
    // rest of the test would prove nothing about it.
    ASSERT_EQ(after[1], 1) << "the prompt came up and was answered later";

    // Without --data-dir, whatever the prompt depended on has to come from the replay itself.
    const ExecResult verified = Exec("--replay " + file + " --verify");
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_NE(verified.output.find("replay verified"), std::string::npos) << verified.output;
    // Drawn frames are slow: past the prompt and its answer is far enough.
    const ExecResult shown = Exec("--headless --frames 300 --replay " + file + " --data-dir " + data);
    EXPECT_EQ(shown.status, 0) << shown.output;
    EXPECT_NE(shown.output.find("replay stopped at frame 300"), std::string::npos) << shown.output;
    // The playback ran in the very folder of the recorded game. Had one of its checks or answers
    // been stored, a value read before it would now differ.
    EXPECT_EQ(rateKeys(), after) << "the playback's checks and answers stay in its own memory";
    std::filesystem::remove_all(dir);
}

// Both runs get a fresh data folder, so the second cannot be influenced by what the first one
// stored.
TEST(CommandLine, AutoplayPrintsALinePerGameAndTheSameSeedGivesTheSameLines) {
    const std::string dir = TempDir("autoplay");
    const ExecResult a = Exec("--headless --autoplay --games 2 --seed 11 --data-dir " + dir + "/a");
    const ExecResult b = Exec("--headless --autoplay --games 2 --seed 11 --data-dir " + dir + "/b");
    ASSERT_EQ(a.status, 0) << a.output;
    // Compares the complete output of both runs, stderr included. Anything that varies between
    // runs, such as a path or a duration, would break this if it were printed.
    EXPECT_EQ(a.output, b.output);
    EXPECT_NE(a.output.find("game 1: score "), std::string::npos) << a.output;
    EXPECT_NE(a.output.find("game 2: score "), std::string::npos) << a.output;
    EXPECT_NE(a.output.find("autoplay: 2 games, mean score "), std::string::npos) << a.output;
    std::filesystem::remove_all(dir);
}

// Each game of a run in a World of its own on four threads: the same lines, in the same
// order, as the run in one World prints; its replays kept as that run keeps them.
TEST(CommandLine, AutoplayOnFourJobsPrintsWhatOneJobPrints) {
    const std::string dir = TempDir("autoplay-jobs");
    // The string ends in the folder's path, so the text appended below first completes that path
    // and then adds the option: `/one --jobs 1` gives the folder `one` and a single job.
    const std::string run = "--headless --autoplay --games 8 --seed 29 --data-dir " + dir;
    const ExecResult one = Exec(run + "/one --jobs 1");
    const ExecResult four = Exec(run + "/four --jobs 4");
    ASSERT_EQ(one.status, 0) << one.output;
    ASSERT_EQ(four.status, 0) << four.output;
    EXPECT_EQ(four.output, one.output);
    EXPECT_NE(one.output.find("game 8: score "), std::string::npos) << one.output;
    EXPECT_NE(one.output.find("autoplay: 8 games, mean score "), std::string::npos) << one.output;
    // The kept replays (the last games and the best) are the same games: seed, score and
    // every checkpoint. (Their clocks and first pointers differ: one World's game starts
    // where the game before it left them.)
    auto replays = [](const std::string& folder) {
        // Keyed by file name, so the order in which the folder is listed does not matter. The
        // value holds just the parts of a replay that must agree between the two runs.
        std::map<std::string, std::tuple<std::uint64_t, std::int32_t, std::vector<bulwark::ReplayCheckpoint>>> games;
        for (const auto& e : std::filesystem::directory_iterator(folder + "/replays")) {
            std::ifstream in(e.path(), std::ios::binary);
            // The empty braces stand for a default-made iterator, which marks the end of the
            // stream.
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            const bulwark::ReplayReading r = bulwark::ReadReplay(bytes);
            EXPECT_TRUE(r.ok) << e.path() << ": " << r.error;
            games[e.path().filename().string()] = {r.replay.rulesSeed, r.replay.finalScore, r.replay.checkpoints};
        }
        return games;
    };
    const auto kept = replays(dir + "/one");
    // Eight games were played, so the three oldest have dropped out of the last five, and the best
    // is kept under its own name. The count also keeps two empty folders from passing as equal.
    EXPECT_EQ(kept.size(), 6u) << "the last five and the best";
    EXPECT_TRUE(replays(dir + "/four") == kept);
    std::filesystem::remove_all(dir);
}

// Each World of a --jobs run meets the run's feed, ad networks and sound anew: what it
// finds is told once, as one World tells it; what happens in each game is still told
// for each game.
TEST(CommandLine, AutoplayOnSeveralJobsTellsTheRunsStartUpNoticesOnce) {
    const std::string dir = TempDir("autoplay-notices");
    // The feed is given a picture instead of a feed file, which provokes the notice about a
    // malformed feed. Four games on three jobs involve several Worlds, so a notice that each of
    // them wrote for itself would be counted more than once.
    const ExecResult r = Exec("--headless --autoplay --games 4 --seed 8 --jobs 3 --data-dir " + dir +
                              " --promo-feed promotion/bulwark/icon.png");
    ASSERT_EQ(r.status, 0) << r.output;
    // The notices are counted in the log file, because a headless run without --verbose keeps them
    // off the terminal.
    std::ifstream in(dir + "/state/bulwark.log");
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    auto count = [&log](const std::string& text) {
        int n = 0;
        // Steps on by one character after each find until nothing more is found. It counts
        // occurrences, not lines.
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("is not a well-formed feed"), 1) << log;
    EXPECT_EQ(count("no ad networks in this run"), 1);
    EXPECT_EQ(count("the sound is muted"), 1);
    EXPECT_EQ(count("attempt to show Interstitial"), 4) << "one for each game's end";
    std::filesystem::remove_all(dir);
}

// --stats-out writes a row of figures per game that agrees with the game's line, and the
// balance report draws its pictures and page from them.
TEST(CommandLine, StatsOutWritesARowPerGameAndTheBalanceReportDrawsThem) {
    // Checks the table from both ends: against the lines the run printed, and as input to the
    // report script. Three jobs play the six games, so the rows also have to come out in the order
    // of the games and not in the order they finished.
    const std::string dir = TempDir("stats");
    const std::string csv = dir + "/games.csv";
    const ExecResult r =
        Exec("--headless --autoplay --games 6 --seed 8 --jobs 3 --stats-out " + csv + " --data-dir " + dir + "/data");
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(csv);
    std::string header;
    std::getline(in, header);
    // The header is compared in full because the sscanf below relies on this order of columns.
    EXPECT_EQ(header, "seed,score,turns,highest_wave_health,balls,blocks_destroyed,volley_mean,volley_max,game_seconds");
    int rows = 0;
    for (std::string row; std::getline(in, row); ++rows) {
        unsigned long long seed = 0;
        int score = 0, turns = 0, wave = 0, balls = 0, blocks = 0, volleyMax = 0;
        double volleyMean = 0, seconds = 0;
        // Nine conversions for nine columns; a lower result means that a field is missing or
        // malformed. The seed is read as an unsigned 64-bit number.
        ASSERT_EQ(std::sscanf(row.c_str(), "%llu,%d,%d,%d,%d,%d,%lf,%d,%lf", &seed, &score, &turns, &wave, &balls, &blocks,
                              &volleyMean, &volleyMax, &seconds),
                  9)
            << row;
        // Builds the line the run should have printed from the row's figures. Rows count from 0
        // and games from 1, so row 0 with a score of 120 has to match a line starting `game 1:
        // score 120`. The newline at the end keeps 4 balls from matching 42.
        const std::string line = "game " + std::to_string(rows + 1) + ": score " + std::to_string(score) + ", turns " +
                                 std::to_string(turns) + ", highest wave health " + std::to_string(wave) + ", balls " +
                                 std::to_string(balls) + "\n";
        EXPECT_NE(r.output.find(line), std::string::npos) << row << "\n" << r.output;
        EXPECT_GT(blocks, 0) << row;
        EXPECT_GE(volleyMax, 5) << row;
        EXPECT_GT(seconds, 0) << row;
    }
    EXPECT_EQ(rows, 6);

    // The game's seed plays the game again as the first game of a run.
    in.clear();
    // Reading to the end left the stream in a failed state, in which seekg does nothing. The flags
    // therefore have to be cleared before this line.
    in.seekg(0);
    std::string first;
    // The first read takes the header, and the second replaces it with the first game's row. The
    // seed is the text up to that row's first comma.
    std::getline(in, first);
    std::getline(in, first);
    const ExecResult again = Exec("--headless --autoplay --games 1 --seed " + first.substr(0, first.find(',')) +
                                  " --data-dir " + dir + "/again");
    // Only the first line of each output is compared, the one for game 1. The summaries differ,
    // since one run played six games and the other a single one.
    EXPECT_EQ(again.output.substr(0, again.output.find('\n')), r.output.substr(0, r.output.find('\n')));

    const std::string out = dir + "/report";
    // The three paths are quoted for the shell, and stderr is joined in so that a failure of the
    // script shows its own message.
    const ExecResult report =
        Shell("'" + std::string(BULWARK_SOURCE_DIR) + "/scripts/balance-report.py' '" + csv + "' '" + out + "' 2>&1");
    ASSERT_EQ(report.status, 0) << report.output;
    // file_size throws for a file that does not exist, which the test framework reports as a
    // failure. The lower bound rules out files that were created but hardly written.
    for (const char* file : {"index.html", "score-histogram.png", "turns-vs-score.png", "wave-health-vs-turns.png",
                             "turn-survival.png", "percentiles.csv"})
        EXPECT_GT(std::filesystem::file_size(out + "/" + file), 100u) << file;
    std::ifstream page(out + "/index.html");
    const std::string html{std::istreambuf_iterator<char>(page), {}};
    EXPECT_NE(html.find("6 autoplayed games"), std::string::npos);
    EXPECT_NE(html.find("score-histogram.png"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// The reference script takes the notice's picture after the notice has opened, then
// closes it: the two pictures differ.
TEST(CommandLine, MenuScreenshotScriptCatchesTheUpdateNoticeOpen) {
    const std::string dir = TempDir("notice");
    // The script comes from the source folder but names its pictures without a path, so the test's
    // folder is made the working directory to collect them there.
    const ExecResult r = Exec("--headless --seed 3 --scene MainMenu --data-dir " + dir + "/data --script " +
                                  std::string(BULWARK_SOURCE_DIR) + "/scripts/shots/menu.txt",
                              dir);
    ASSERT_EQ(r.status, 0) << r.output;
    // Returns the file's bytes, or an empty string if it cannot be opened. That is why both are
    // checked for being non-empty first: one missing picture would differ from the other and pass
    // the comparison.
    auto read = [&](const char* name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string withNotice = read("menu-notice.png"), without = read("menu.png");
    ASSERT_FALSE(withNotice.empty());
    ASSERT_FALSE(without.empty());
    EXPECT_TRUE(withNotice != without) << "menu-notice.png shows no notice";
    std::filesystem::remove_all(dir);
}

// The ads end to end, headless with --ads: a game over brings the full-screen ad when
// one is due and not when the rate prompt takes the moment; a rewarded video watched to
// its end stores the ball bonus, and the next game starts with it.
TEST(CommandLine, AdsEndToEndInterstitialAtGameOverAndTheRewardedBallBonus) {
    // Four runs in three data folders. The scripts do the checking inside the game and fail the
    // run when an expectation is not met, so for most steps the exit code is the verdict.
    const std::string dir = TempDir("ads");
    // The clock is pinned with --now, so whether an ad is due does not depend on the day the test
    // runs. Noon at +01:00 is 11:00 in UTC.
    const std::string ads = "--ads --dev --now 2026-12-24T12:00:00+01:00 --seed 3 --scene Game ";
    const std::string shots = std::string(BULWARK_SOURCE_DIR) + "/scripts/shots/";
    const auto script = [&](const char* name, const char* text) { return WriteScript(dir + "/" + name + ".txt", text); };
    // Stores one preference in a data folder before the program first runs there, creating the
    // folder if needed. An ASSERT in here leaves this lambda but not the test around it.
    const auto seed = [&](const std::string& data, const char* key, int value) {
        std::filesystem::create_directories(data);
        bulwark::engine::PreferenceStore store;
        ASSERT_TRUE(store.Open(data + "/preferences.sqlite"));
        store.SetInt(key, value);
        store.Close();
    };

    ExecResult r = Exec(ads + "--data-dir " + dir + "/due --script " + shots + "ads-interstitial.txt", dir);
    EXPECT_EQ(r.status, 0) << r.output;

    seed(dir + "/rated", "AppWasRated", 1);
    // The game is played to its end and given some time after it. The full-screen ad's panel must
    // then not be there.
    r = Exec(ads + "--data-dir " + dir + "/rated --script " +
                 script("rated", "wait-scene Game\nplay-until-gameover\nwait 60\nexpect-no-object HouseAdPanel\n"),
             dir);
    EXPECT_EQ(r.status, 0) << r.output;

    seed(dir + "/reward", "Highscore", 9000);
    r = Exec(ads + "--data-dir " + dir + "/reward --script " + shots + "ads-rewarded.txt", dir);
    EXPECT_EQ(r.status, 0) << r.output;
    {
        // Opened after the run has ended, so this reads what was really stored and not what the
        // game held in memory.
        bulwark::engine::PreferenceStore store;
        ASSERT_TRUE(store.Open(dir + "/reward/preferences.sqlite"));
        EXPECT_EQ(store.GetInt("BallBonus"), 1);
        store.Close();
    }
    // Uses the rewarded run's folder again, so the stored bonus is the state this game starts
    // from. The ball count has to read x8 shortly after the start.
    r = Exec(ads + "--data-dir " + dir + "/reward --script " +
                 script("next", "wait-scene Game\nwait 10\nexpect-text BallsText x8\nexpect-no-object HouseVideoPanel\n"),
             dir);
    EXPECT_EQ(r.status, 0) << r.output;
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, SignedInAutoplayLeavesOneScorePerGameOnTheBoard) {
    const std::string dir = TempDir("signed-in");
    const ExecResult r = Exec("--headless --autoplay --games 3 --sign-in --seed 7 --data-dir '" + dir + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<long long> printed;
    std::istringstream lines(r.output);
    // `%*d` reads the game's number without storing it or counting it, so a matching line gives 1.
    // From `game 2: score 340, turns 12` this takes 340. The summary line does not start with
    // `game` and is passed over.
    for (std::string line; std::getline(lines, line);)
        if (long long score = 0; std::sscanf(line.c_str(), "game %*d: score %lld", &score) == 1) printed.push_back(score);
    ASSERT_EQ(printed.size(), 3u) << r.output;

    sqlite3* db = nullptr;
    // Opened read-only, so a missing database is an error here and is not quietly created empty.
    ASSERT_EQ(sqlite3_open_v2((dir + "/gameservice.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // Ordering by id is meant to give the scores in the order they were added, which has to be the
    // order of the printed games.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT board, score, date FROM scores ORDER BY id", -1, &s, nullptr), SQLITE_OK);
    std::vector<long long> stored;
    while (sqlite3_step(s) == SQLITE_ROW) {
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "bulwark.highscores");
        // Ten characters is the length of a date such as 2026-12-24, without a time behind it.
        EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(sqlite3_column_text(s, 2))), 10u) << "a date";
        stored.push_back(sqlite3_column_int64(s, 1));
    }
    // The statement is finalized before the database is closed, because SQLite refuses to close a
    // connection that still has open statements.
    sqlite3_finalize(s);
    sqlite3_close(db);
    // Comparing the lists checks the number of rows, their order and each score in one go: a score
    // stored twice or left out fails.
    EXPECT_EQ(stored, printed);
    std::filesystem::remove_all(dir);
}

// Signed-in instances playing side by side on one data folder: one score row per game,
// every game and every start counted, and not one error line.
TEST(CommandLine, SignedInInstancesSharingAFolderKeepEveryScoreAndCountEveryGame) {
    constexpr int kInstances = 4, kGames = 10;
    const std::string dir = TempDir("shared");
    std::vector<FILE*> runs;
    for (int i = 0; i < kInstances; ++i) {
        // popen returns without waiting, so the four instances are under way before the first
        // output is read. Their seeds run from 100 to 103, so they play different games.
        const std::string cmd = std::string(BULWARK_EXE) + " --headless --autoplay --games " + std::to_string(kGames) +
                                " --sign-in --seed " + std::to_string(100 + i) + " --data-dir '" + dir + "' 2>&1";
        runs.push_back(popen(cmd.c_str(), "r"));
        ASSERT_NE(runs.back(), nullptr);
    }
    // pclose waits for its instance, so after this loop none of them is still writing and the
    // counts read below are final.
    for (FILE* p : runs) {
        std::string output;
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) output.append(buf, n);
        const int raw = pclose(p);
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << output;
        EXPECT_EQ(output.find("error"), std::string::npos) << output;
    }
    // Returns the first column of the query's first row, or -1 if opening, preparing or reading
    // fails. A count is never negative, so -1 cannot match one. The two clean-up calls accept a
    // null pointer and therefore run on every path.
    auto single = [&](const std::string& file, const char* sql) {
        sqlite3* db = nullptr;
        long long value = -1;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            value = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return value;
    };
    // Four instances with ten games each make 40 rows. Fewer would mean that a score was lost
    // while another instance was writing.
    EXPECT_EQ(single(dir + "/gameservice.sqlite", "SELECT count(*) FROM scores"), kInstances * kGames);
    const std::string prefs = dir + "/preferences.sqlite";
    // This counter is one shared value that the instances raise side by side. If two of them read
    // the same number and both stored the next one, the total would come out below 40.
    EXPECT_EQ(single(prefs, "SELECT value FROM prefs WHERE key = 'GamesPlayed'"), kInstances * kGames);
    // This one goes up once for each start and not for each game, so four instances make 4.
    EXPECT_EQ(single(prefs, "SELECT value FROM prefs WHERE key = 'AppButtonDelayedCounter'"), kInstances);
    std::ifstream log(dir + "/state/bulwark.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_EQ(text.str().find(" error: "), std::string::npos) << text.str();
    std::filesystem::remove_all(dir);
}

// Autoplay with what a player meets besides the field: the full-screen ads of --ads, and
// in a development run the rate prompt that ignores earlier answers (the start count
// past its threshold beforehand; on seed 5017 no stray press of the old player closed it).
// Every game ends, and the run exits 0.
TEST(CommandLine, AutoplayWithAdsOrInADevelopmentRunPlaysEveryGame) {
    // One autoplay setup: its name is also its data folder, and ratePromptDue tells whether the
    // preferences are filled in before the run.
    struct Case {
        const char* name;
        const char* options;
        bool ratePromptDue;
    };
    const Case cases[] = {
        {"ads", "--seed 5 --ads --sign-in", false},
        {"dev", "--seed 5 --ads --sign-in --dev --now 2026-12-24T12:00:00+01:00", true},
        {"dev-rate", "--seed 5017 --dev", true},
    };
    const std::string dir = TempDir("autoplay-ads");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = dir + "/" + c.name;
        // Stores both an earlier answer, that the app was rated, and a start count past the
        // threshold. The prompt then comes up only if the run really ignores that answer.
        if (c.ratePromptDue) {
            std::filesystem::create_directories(data);
            bulwark::engine::PreferenceStore store;
            ASSERT_TRUE(store.Open(data + "/preferences.sqlite"));
            store.SetInt("AppWasRated", 1);
            store.SetInt("AppRateCounter", 40);
            store.Close();
        }
        const ExecResult r = Exec("--headless --autoplay --games 3 " + std::string(c.options) + " --data-dir '" + data + "'");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("autoplay: 3 games, mean score "), std::string::npos) << r.output;
        // The summary and the exit code do not say how the games ended, so the output is also
        // searched for a game that was cut off.
        EXPECT_EQ(r.output.find("cut off"), std::string::npos) << r.output;
    }
    std::filesystem::remove_all(dir);
}
