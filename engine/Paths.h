#pragma once
// The user's folders for this game. DataDir holds the preference store, StateDir logs
// such as analytics, CacheDir throw-away files. Each getter creates its folder on demand
// (a failure is logged and the path is still returned, so callers fail soft later).
// A data-dir override (command line, tests) puts state/ and cache/ inside it so one
// run keeps everything in one place. Main thread only.
#include <filesystem>

namespace bulwark::engine {

struct Paths {
    // Override, else $XDG_DATA_HOME/bulwark, else ~/.local/share/bulwark.
    static std::filesystem::path DataDir();
    // <override>/state, else $XDG_STATE_HOME/bulwark, else ~/.local/state/bulwark.
    static std::filesystem::path StateDir();
    // <override>/cache, else $XDG_CACHE_HOME/bulwark, else ~/.cache/bulwark.
    static std::filesystem::path CacheDir();
    // An empty path removes the override.
    static void SetDataDirOverride(std::filesystem::path dir);
    // The files that ship with the game (the promotion feed and its pictures): the
    // override, else share/bulwark beside the executable's bin/ folder, else the source
    // tree's content folder for programs run from the build folder, else share/bulwark
    // under the install prefix. Read only; never created.
    static std::filesystem::path ContentDir();
    static void SetContentDirOverride(std::filesystem::path dir);
    // Creates dir and its parents; false (with an error line) when it cannot.
    static bool EnsureDir(const std::filesystem::path& dir);
};

} // namespace bulwark::engine
