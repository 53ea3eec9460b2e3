// Replay verification at full speed: one iteration reads one recorded game and plays it
// through in a World of its own (content::VerifyReplay), as the shared board's verifier
// does. The games are autoplayed once beforehand from seeds 1 to 5. Counters: games and
// frames verified per second on one core, and the bytes a game's replay takes.
#include "content/autoplay/AutoPlayer.h"
#include "content/game/GameScene.h"
#include "content/replay/ReplayRecorder.h"
#include "content/replay/ReplayVerifier.h"
#include "content/Scenes.h"
#include "content/Systems.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "game/Player_Fortress.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

using namespace bulwark;

namespace {

std::vector<std::vector<std::uint8_t>> RecordGames() {
    std::vector<std::vector<std::uint8_t>> games;
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        engine::World world;
        world.random().SetRunSeed(seed);
        content::InstallSystems(world, nullptr, engine::AudioMode::None);
        content::RegisterScenes(world);
        world.LoadSceneNow(content::kGameScene);
        content::AutoPlayer::Settings settings;
        content::AutoPlayer player(1, settings);
        content::ReplayRecorder recorder;
        for (long frame = 0; frame < 2'000'000; ++frame) {
            world.input().BeginFrame();
            player.Feed(world, world.input());
            recorder.BeforeFrame(world, 1.0f / 60);
            world.Frame(1.0f / 60);
            recorder.AfterFrame(world);
            if (auto game = recorder.TakeFinished()) {
                games.push_back(WriteReplay(*game));
                break;
            }
        }
    }
    return games;
}

void BM_VerifyReplay(benchmark::State& st) {
    static const std::vector<std::vector<std::uint8_t>> games = RecordGames();
    if (games.empty()) {
        st.SkipWithError("no game was recorded");
        return;
    }
    std::size_t i = 0;
    long frames = 0;
    double bytes = 0;
    for (auto _ : st) {
        const auto& game = games[i++ % games.size()];
        const content::ReplayVerdict v = content::VerifyReplay(game);
        if (!v.ok) st.SkipWithError(v.reason.c_str());
        frames += v.frames;
        bytes += static_cast<double>(game.size());
    }
    const double n = static_cast<double>(st.iterations());
    st.counters["games/s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    st.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    st.counters["frames/game"] = static_cast<double>(frames) / n;
    st.counters["bytes/game"] = bytes / n;
}
BENCHMARK(BM_VerifyReplay)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
