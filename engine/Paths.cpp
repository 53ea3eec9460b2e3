#include "engine/Paths.h"

#include "engine/Log.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace bulwark::engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppFolder = "bulwark";

fs::path g_override;
fs::path g_contentOverride;

// Relative or empty XDG values are to be ignored, as if unset.
fs::path AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return {};
    fs::path p(value);
    return p.is_absolute() ? p : fs::path{};
}

// Without HOME the game still runs, keeping its files beside the working directory.
fs::path Home() {
    fs::path home = AbsoluteEnv("HOME");
    if (!home.empty()) return home;
    static bool warned = false;
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) cwd = ".";
    if (!warned) {
        warned = true;
        Log::Warning("HOME is not set; keeping user files under " + (cwd / "bulwark-home").string());
    }
    return cwd / "bulwark-home";
}

fs::path Resolve(const char* xdgVar, const fs::path& homeRelative, const char* overrideSub) {
    if (!g_override.empty()) return overrideSub ? g_override / overrideSub : g_override;
    fs::path base = AbsoluteEnv(xdgVar);
    if (base.empty()) base = Home() / homeRelative;
    return base / kAppFolder;
}

fs::path Ensured(fs::path dir) {
    Paths::EnsureDir(dir);
    return dir;
}

} // namespace

fs::path Paths::DataDir() { return Ensured(Resolve("XDG_DATA_HOME", ".local/share", nullptr)); }
fs::path Paths::StateDir() { return Ensured(Resolve("XDG_STATE_HOME", ".local/state", "state")); }
fs::path Paths::CacheDir() { return Ensured(Resolve("XDG_CACHE_HOME", ".cache", "cache")); }

void Paths::SetDataDirOverride(fs::path dir) { g_override = std::move(dir); }

// An installed game must never read the source tree it was built from, even when that
// tree is still on the machine; only a program run from the build folder does.
fs::path Paths::ContentDir() {
    if (!g_contentOverride.empty()) return g_contentOverride;
    static const fs::path found = [] {
        std::error_code ec;
        const fs::path exeDir = fs::read_symlink("/proc/self/exe", ec).parent_path();
        if (!ec && !exeDir.empty()) {
            const fs::path beside = exeDir.parent_path() / BULWARK_INSTALL_DATADIR_RELATIVE;
            if (fs::is_directory(beside, ec)) return beside;
            const fs::path build = fs::path(BULWARK_BINARY_DIR).lexically_normal();
            const auto rel = exeDir.lexically_normal().lexically_relative(build);
            if (!rel.empty() && *rel.begin() != "..") return fs::path(BULWARK_CONTENT_DIR);
        }
        return fs::path(BULWARK_INSTALL_DATADIR);
    }();
    return found;
}

void Paths::SetContentDirOverride(fs::path dir) { g_contentOverride = std::move(dir); }

bool Paths::EnsureDir(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    fs::create_directories(dir, ec);
    if (!ec && fs::is_directory(dir, ec)) return true;
    Log::Error("cannot create folder " + dir.string() + ": " +
               (ec ? ec.message() : std::string("a file is in the way")));
    return false;
}

} // namespace bulwark::engine
