// Runs the real executable the way a player or a script would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ExecResult {
    int status;
    std::string output;
};

ExecResult Exec(const std::string& args) {
    const std::string cmd = std::string(BULWARK_EXE) + " " + args + " 2>&1";
    ExecResult r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

std::string TempDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / (std::string("bulwark-cli-") + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

} // namespace

TEST(CommandLine, HelpListsEveryOptionAndExitsZero) {
    const ExecResult r = Exec("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* opt : {"--headless", "--frames", "--seed", "--data-dir", "--screenshot", "--autoplay",
                            "--games", "--script", "--dev", "--version"})
        EXPECT_NE(r.output.find(opt), std::string::npos) << opt;
}

TEST(CommandLine, BadOptionsAndValuesExitTwoWithAClearMessage) {
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"--bogus", "unknown option '--bogus'"},
        {"--frames", "needs a value"},
        {"--frames -3", "--frames needs a whole number"},
        {"--frames 12abc", "--frames needs a whole number"},
        {"--seed x", "--seed needs a whole number"},
        {"--size 10x10", "--size needs"},
        {"--help=yes", "takes no value"},
        {"--script /nonexistent/script.txt", "cannot read the input script"},
    };
    for (const auto& c : cases) {
        const ExecResult r = Exec(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << " printed: " << r.output;
    }
}

TEST(CommandLine, HeadlessRunWritesAScreenshotAndKeepsFilesInTheDataDir) {
    const std::string dir = TempDir("shot");
    const std::string shot = dir + "/menu.png";
    const ExecResult r = Exec("--headless --frames 20 --seed 1 --data-dir " + dir + " --screenshot " + shot);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(std::filesystem::exists(shot));
    EXPECT_TRUE(std::filesystem::exists(dir + "/preferences.sqlite"));
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, WindowedRunOpensAWindowWhenADisplayExists) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (CI runs this under xvfb-run)";
    const std::string dir = TempDir("window");
    const ExecResult r = Exec("--frames 30 --mute --data-dir " + dir);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("running headless"), std::string::npos) << r.output;
    std::filesystem::remove_all(dir);
}
