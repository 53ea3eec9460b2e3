#pragma once
// The player's preference file in a fresh temporary folder, for tests that play one launch
// after another: each launch's World opens it as the app opens the player's file, so what
// one launch stored the next one reads. The folder goes at the end of the test.
#include "engine/PreferenceStore.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bulwark::test {

class PlayerFile {
public:
    PlayerFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bulwark-prefs-XXXXXX").string();
        if (mkdtemp(pattern.data())) folder_ = pattern;
        EXPECT_FALSE(folder_.empty()) << "no temporary folder";
        file_ = folder_ / "preferences.sqlite";
    }
    ~PlayerFile() {
        store_.Close();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    PlayerFile(const PlayerFile&) = delete;
    PlayerFile& operator=(const PlayerFile&) = delete;

    void OpenIn(engine::World& world) const { world.prefs().Open(file_); }
    // The file as the test sees it between launches: what the last launch left, or what
    // an earlier one would have stored. Its own connection, beside the running launch's.
    engine::PreferenceStore& store() {
        if (!store_.IsPersistent()) store_.Open(file_);
        return store_;
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
    engine::PreferenceStore store_;
};

} // namespace bulwark::test
