// The desktop programs against stand-ins for xdg-open and xdg-email that the test puts
// first on PATH: a stand-in writes its arguments, NUL-separated, to a file and ends.
#include "engine/Log.h"
#include "platform/DesktopUrlOpener.h"
#include "platform/ProcessSpawner.h"
#include "platform/XdgDesktopShare.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace bulwark::platform {
namespace {

namespace fs = std::filesystem;

// Makes a private folder holding fake xdg-open and xdg-email scripts and puts it at the front of
// PATH, so a program started by its bare name resolves to a script instead of the real desktop
// tool. Each test gets its own folder, so a recording from one test cannot be read by another.
class StandInXdgOpen : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "bulwark-xdg-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs the mutable buffer, and dir_
        // can be taken from it only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        for (const char* program : {"xdg-open", "xdg-email"}) {
            const fs::path script = dir_ / program;
            // The script writes argv.tmp and then renames it to argv. RecordedArgs polls for argv,
            // so it never reads a half-written list. printf repeats its format for each argument,
            // ending each with a NUL, which no argument can contain itself.
            std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" << (dir_ / "argv.tmp").string()
                                  << "\"\nmv \"" << (dir_ / "argv.tmp").string() << "\" \""
                                  << (dir_ / "argv").string() << "\"\n";
            fs::permissions(script, fs::perms::owner_all);
        }
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        // The old PATH stays behind the new folder because the scripts still need mv from it.
        setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        // Waits up to two seconds for children to be reaped before their folder goes. The running
        // count is shared by the whole process, and other tests expect it to be zero.
        for (int i = 0; i < 200 && ProcessSpawner::Running() > 0; ++i) {
            ProcessSpawner::ReapFinished();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The stand-in's arguments, once it has run (waits up to ten seconds).
    std::vector<std::string> RecordedArgs() {
        const fs::path file = dir_ / "argv";
        // If the file never appears, the stream below fails to open and the result is an empty
        // list, so the caller's comparison fails instead of hanging.
        for (int i = 0; i < 1000 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(file, std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        std::string current;
        for (char c : all) {
            // A NUL closes an argument, so empty arguments survive: the bytes a, NUL, NUL give "a"
            // and "". Text after the last NUL would be dropped.
            if (c == '\0') args.push_back(std::exchange(current, {}));
            else current.push_back(c);
        }
        return args;
    }

    fs::path dir_;
    std::string oldPath_;
};

TEST_F(StandInXdgOpen, AddressWithSpacesQuotesAndSemicolonArrivesAsOneArgument) {
    DesktopUrlOpener opener;
    // A shell would split this at the spaces and act on the semicolon and ampersand. Getting it
    // back as one equal element shows that it went straight into the argument list.
    const std::string url = "https://example.com/a b?q='x' \"y\"; touch /tmp/pwned &";
    ASSERT_TRUE(opener.Open(url));
    EXPECT_EQ(RecordedArgs(), std::vector<std::string>{url});
}

TEST_F(StandInXdgOpen, RefusesEverythingButHttpAndHttpsWithoutSpawning) {
    DesktopUrlOpener opener;
    engine::LogCapture log;
    // Besides foreign schemes, the list has an option-like word, http and https without a host, an
    // embedded newline and an empty string. Its eight entries are the count expected from the log
    // below.
    for (const char* url : {"file:///etc/passwd", "ftp://example.com/", "javascript:alert(1)", "--help",
                            "https://", "http:///path", "https://example.com/\nsecond", ""}) {
        EXPECT_FALSE(opener.Open(url)) << url;
    }
    EXPECT_EQ(ProcessSpawner::Running(), 0u);
    EXPECT_EQ(log.Count("refused to open an address that is not http or https"), 8);
    EXPECT_FALSE(fs::exists(dir_ / "argv"));
}

TEST_F(StandInXdgOpen, FolderIsShownAsFileAddressOfThatFolderOnly) {
    DesktopUrlOpener opener;
    const fs::path folder = dir_ / "shots and; more";
    fs::create_directory(folder);
    engine::LogCapture log;
    EXPECT_FALSE(opener.OpenFolder(dir_ / "missing"));
    ASSERT_TRUE(opener.OpenFolder(folder));
    const auto args = RecordedArgs();
    ASSERT_EQ(args.size(), 1u);
    // The opener resolves links in the path, so the expected parent is made canonical too. In the
    // last component the space becomes %20 and the semicolon %3B.
    EXPECT_EQ(args[0], "file://" + fs::weakly_canonical(folder).parent_path().string() + "/shots%20and%3B%20more");
}

TEST_F(StandInXdgOpen, MailGoesToXdgEmailWithEachPartAsOneArgument) {
    XdgDesktopShare share;
    const fs::path picture = dir_ / "shot; 1 'a'.png";
    std::ofstream(picture) << "png";
    engine::LogCapture log;
    EXPECT_FALSE(share.ComposeMail("s", "b", dir_ / "missing.png"));
    // The newline, quotes and semicolon in the body would show any splitting or shell parsing on
    // the way to xdg-email.
    const std::string body = "Hi! We have a new score!\nLink: https://example.com/?id=a&b=\"c\"; rm -rf ~";
    ASSERT_TRUE(share.ComposeMail("Share a screenshot", body, picture));
    EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{"--subject", "Share a screenshot", "--body", body, "--attach",
                                                         picture.string()}));
}

// What a helper prints ("No applications found for mimetype") goes to the log, never to
// the game's terminal; the stand-in also starts a program that outlives it and prints later.
TEST_F(StandInXdgOpen, WhatTheChildPrintsGoesToTheLogNotTheTerminal) {
    const fs::path chatty = dir_ / "xdg-open";
    // Overwrites the recording script with one that writes to both output streams and leaves a
    // background process printing 0.2 seconds later.
    std::ofstream(chatty) << "#!/bin/sh\necho \"No applications found for mimetype: $1\"\necho 'on stderr' >&2\n"
                             "(sleep 0.2; echo 'from its child') &\n";
    fs::permissions(chatty, fs::perms::owner_all);
    const fs::path terminal = dir_ / "terminal";
    // Flushed first, so that text buffered earlier does not land in the file that is about to
    // replace stderr.
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(dup2(file, 2), 0);
    close(file);
    engine::LogCapture log;
    ASSERT_TRUE(ProcessSpawner::Spawn({"xdg-open", "https://example.com/x"}));
    // The awaited line comes from a process that outlives the script, so the end of the script is
    // not enough to stop on. The wait is bounded at about three seconds.
    for (int i = 0; i < 300 && !log.Contains("from its child"); ++i) {
        ProcessSpawner::ReapFinished();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fflush(stderr);
    // The real stderr returns before the checks, after a flush that pushes any buffered text into
    // the file, where the size check would notice it.
    dup2(saved, 2);
    close(saved);
    EXPECT_TRUE(log.Contains("xdg-open: No applications found for mimetype: https://example.com/x"));
    EXPECT_TRUE(log.Contains("xdg-open: on stderr"));
    EXPECT_TRUE(log.Contains("xdg-open: from its child"));
    for (const auto& line : log.Lines()) EXPECT_EQ(line.level, engine::LogLevel::Info) << line.text;
    EXPECT_EQ(ProcessSpawner::Running(), 0u);
    EXPECT_EQ(fs::file_size(terminal), 0u);
}

TEST(ProcessSpawner, MissingProgramIsAnErrorNotAChild) {
    engine::LogCapture log;
    // A failed start has to be reported by Spawn itself, not by a child that exits later, so the
    // running count stays at zero.
    EXPECT_FALSE(ProcessSpawner::Spawn({"bulwark-no-such-program-anywhere"}));
    EXPECT_TRUE(log.Contains("could not start bulwark-no-such-program-anywhere"));
    EXPECT_EQ(ProcessSpawner::Running(), 0u);
}

} // namespace
} // namespace bulwark::platform
