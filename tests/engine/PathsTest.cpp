/*
 * Checks where the data, state and cache folders are placed: under an override, under the XDG
 * variables, under the home folder, or under the working directory when neither is set. Asking for
 * a folder also creates it, so the tests look at the disk as well as at the path. The override and
 * the environment belong to the process; the fixture clears the first around each test, and a
 * scoped helper puts the variables back when the fixture object is destroyed.
 */
#include "engine/Log.h"
#include "engine/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace bulwark::engine {
namespace {

namespace fs = std::filesystem;

// Sets or unsets environment variables for one test and restores them afterwards.
class ScopedEnv {
public:
    // No value removes the variable, while an empty string leaves it set but empty; the lookup
    // tests need both states.
    void Set(const char* name, const std::optional<std::string>& value) {
        Remember(name);
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        for (auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

private:
    void Remember(const char* name) {
        // The first value remembered is the one from before the test. Later calls for the same
        // name must not replace it, or the destructor would restore a test value.
        for (auto& s : saved_)
            if (s.first == name) return;
        // Copied into a string at once, because a following setenv or unsetenv may invalidate the
        // pointer.
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "bulwark-paths-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // An override left in place would win over the environment these tests set up.
        Paths::SetDataDirOverride({});
    }
    void TearDown() override {
        Paths::SetDataDirOverride({});
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    ScopedEnv env_;
};

TEST_F(PathsTest, OverrideHoldsAllFoldersAndCreatesThem) {
    // The folder "run" does not exist yet, so it has to be created together with those below it.
    Paths::SetDataDirOverride(dir_ / "run");
    EXPECT_EQ(Paths::DataDir(), dir_ / "run");
    EXPECT_EQ(Paths::StateDir(), dir_ / "run" / "state");
    EXPECT_EQ(Paths::CacheDir(), dir_ / "run" / "cache");
    EXPECT_TRUE(fs::is_directory(dir_ / "run" / "state"));
    EXPECT_TRUE(fs::is_directory(dir_ / "run" / "cache"));
}

TEST_F(PathsTest, XdgVariablesThenHome) {
    struct Case {
        std::optional<std::string> data, state, cache;
        fs::path wantData, wantState, wantCache;
    };
    const fs::path home = dir_ / "home";
    const std::string xdg = (dir_ / "xdg").string();
    // With a variable set, "bulwark" is added beneath its value. Without one the folder falls
    // under home, so "relative/state" leads to home/.local/state/bulwark.
    const Case cases[] = {
        {(xdg + "/d").c_str(), (xdg + "/s").c_str(), (xdg + "/c").c_str(), dir_ / "xdg/d/bulwark",
         dir_ / "xdg/s/bulwark", dir_ / "xdg/c/bulwark"},
        {std::nullopt, std::nullopt, std::nullopt, home / ".local/share/bulwark", home / ".local/state/bulwark",
         home / ".cache/bulwark"},
        // Empty and relative values count as unset.
        {"", "relative/state", "", home / ".local/share/bulwark", home / ".local/state/bulwark",
         home / ".cache/bulwark"},
    };
    env_.Set("HOME", home.string());
    for (const auto& c : cases) {
        env_.Set("XDG_DATA_HOME", c.data);
        env_.Set("XDG_STATE_HOME", c.state);
        env_.Set("XDG_CACHE_HOME", c.cache);
        EXPECT_EQ(Paths::DataDir(), c.wantData);
        EXPECT_EQ(Paths::StateDir(), c.wantState);
        EXPECT_EQ(Paths::CacheDir(), c.wantCache);
        EXPECT_TRUE(fs::is_directory(c.wantData));
    }
}

TEST_F(PathsTest, WithoutHomeUsesWorkingDirectoryWithWarning) {
    env_.Set("HOME", std::nullopt);
    env_.Set("XDG_DATA_HOME", std::nullopt);
    fs::path before = fs::current_path();
    // Moves into the temporary folder so that whatever the fallback creates is removed with it.
    fs::current_path(dir_);
    LogCapture log; // the warning comes once per process, so it is not checked here
    fs::path data = Paths::DataDir();
    // Moved back before the checks, so that a failure cannot leave the process in a folder about
    // to be deleted.
    fs::current_path(before);
    // The data folder lies four levels below the working directory. The expected path is made
    // canonical because the temporary path may contain symbolic links that the working directory
    // has resolved.
    EXPECT_EQ(data.parent_path().parent_path().parent_path().parent_path(), fs::canonical(dir_));
    EXPECT_TRUE(fs::is_directory(data));
}

TEST_F(PathsTest, FolderThatCannotBeCreatedIsLogged) {
    // A regular file stands where a parent folder is needed, so creation fails whatever the user's
    // rights.
    std::ofstream(dir_ / "file") << "x";
    LogCapture log;
    EXPECT_FALSE(Paths::EnsureDir(dir_ / "file" / "sub"));
    EXPECT_TRUE(log.Contains("cannot create folder " + (dir_ / "file" / "sub").string()));
    Paths::SetDataDirOverride(dir_ / "file");
    EXPECT_EQ(Paths::DataDir(), dir_ / "file"); // the path is still returned; users fail soft
    EXPECT_TRUE(log.Contains("cannot create folder " + (dir_ / "file").string()));
}

} // namespace
} // namespace bulwark::engine
