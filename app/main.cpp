// bulwark: the command line, the backend choice and the frame loop.
#include "app/Options.h"
#include "content/Scenes.h"
#include "engine/Analytics.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/PlatformInfo.h"
#include "engine/PreferenceStore.h"
#include "engine/Random.h"
#include "engine/World.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace bulwark;
using engine::Log;

namespace {

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

} // namespace

int main(int argc, char** argv) {
    const app::ParseResult parsed = app::Parse(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "bulwark: %s\nTry 'bulwark --help' for the options.\n", parsed.error.c_str());
        return 2;
    }
    app::Options opt = parsed.options;
    if (opt.help) {
        std::fputs(app::Usage(), stdout);
        return 0;
    }
    if (opt.version) {
        std::printf("bulwark %s\n", BULWARK_VERSION);
        return 0;
    }
    if (!opt.headless && !HasDisplay()) {
        Log::Info("no display found: running headless");
        opt.headless = true;
    }

    engine::Random::Seed(opt.seed ? *opt.seed
                                  : static_cast<std::uint64_t>(
                                        std::chrono::steady_clock::now().time_since_epoch().count()));
    if (!opt.dataDir.empty()) engine::Paths::SetDataDirOverride(opt.dataDir);
    engine::PlatformInfo::SetDevelopmentRun(opt.dev);
    engine::PreferenceStore::Shared().Open(engine::Paths::DataDir() / "preferences.sqlite");
    engine::Analytics::SetFile(engine::Paths::StateDir() / "analytics.jsonl");

    engine::World world;
    content::RegisterScenes(world);
    const std::string first = opt.scene.empty() ? std::string(content::FirstScene()) : opt.scene;
    if (!world.LoadSceneNow(first)) return 2;

    const float fixedFrame = 1.0f / 60.0f;
    long frame = 0;
    while (!world.quitRequested()) {
        world.input().BeginFrame();
        world.Frame(fixedFrame);
        ++frame;
        if (opt.frames > 0 && frame >= opt.frames) break;
        if (opt.frames < 0 && opt.headless && !opt.autoplay) break;
    }
    engine::PreferenceStore::Shared().Close();
    return world.exitCode();
}
