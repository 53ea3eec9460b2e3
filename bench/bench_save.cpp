// The saved game: what saving a turn costs the frame that saves it, and what reading it
// back at the menu costs. A game is autoplayed from the menu to its sixth turn with the
// data folder in a temporary folder, as the player's would be. Counters: the field's
// objects, and the bytes the save takes on disk (the file, and its write-ahead log after
// the run's saves).
#include "content/autoplay/AutoPlayer.h"
#include "content/game/GameSaver.h"
#include "content/game/SaveStore.h"
#include "content/game/SavedGame.h"
#include "content/menu/MainMenuScene.h"
#include "content/Scenes.h"
#include "content/Systems.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "game/GameStateManager.h"
#include "services/SocialManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace bulwark;
namespace fs = std::filesystem;
using State = GameStateManager::GameState;

namespace {

// Plays one real game on construction and keeps its world and save folder for the benchmarks. ok
// turns true only after the whole run succeeds, so a benchmark must check it before using the
// world.
struct Played {
    fs::path dir;
    // Held by pointer so that the destructor can end the world before it deletes the folder.
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    bool ok = false;

    Played() {
        engine::LogCapture quiet;
        std::string pattern = (fs::temp_directory_path() / "bulwark-bench-save-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern then names the folder made. On failure dir
        // stays empty and ok stays false.
        if (!mkdtemp(pattern.data())) return;
        dir = pattern;
        engine::RunConfig config;
        config.dataDir = dir;
        world->Configure(config);
        world->random().SetRunSeed(6);
        world->prefs().SetInt(SocialManager::kFirstSignInKey, 0);
        content::InstallSystems(*world, nullptr, engine::AudioMode::None);
        content::RegisterScenes(*world);
        world->LoadSceneNow(content::kMainMenuScene);
        content::AutoPlayer player(1, content::AutoPlayer::Settings{});
        const GameStateManager* game = nullptr;
        State last = State::ChooseDirection;
        int turns = 0;
        // The frame cap ends a game that stalls: 400,000 frames at 1/60 s are about 111 minutes of
        // game time.
        for (long frame = 0; frame < 400'000 && turns < 5; ++frame) {
            world->input().BeginFrame();
            player.Feed(*world, world->input());
            world->Frame(1.0f / 60);
            const auto* gsm = world->Instance<GameStateManager>();
            if (!gsm) continue;
            // A manager not seen before sets the baseline, so the state it starts in is not
            // counted as a change.
            if (gsm != game) {
                game = gsm;
                last = gsm->currentGameState;
            }
            if (gsm->currentGameState == State::GameOver) return;
            // Only a change into ChooseDirection counts, so the many frames spent waiting in that
            // state add one turn, not one each.
            if (gsm->currentGameState != last && gsm->currentGameState == State::ChooseDirection) ++turns;
            last = gsm->currentGameState;
        }
        world->input().BeginFrame();
        world->Frame(1.0f / 60);  // the turn's save at the end of its frame
        ok = turns == 5;
    }
    // The world goes first, so nothing in it still uses the folder when it is removed. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    ~Played() {
        world.reset();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    // The suffix picks a file beside the save, such as "-wal" for its log; a file that can't be
    // measured counts as 0 bytes.
    double Bytes(const char* suffix) const {
        std::error_code ec;
        const auto size = fs::file_size(dir / (std::string(content::SaveStore::kFileName) + suffix), ec);
        return ec ? 0 : static_cast<double>(size);
    }
};

// The game is played on the first call and shared by the benchmarks that follow, so its cost falls
// outside their timed loops.
Played& Game() {
    static Played played;
    return played;
}

void BM_SaveTurn(benchmark::State& st) {
    Played& p = Game();
    auto* saver = p.ok ? p.world->Instance<content::GameSaver>() : nullptr;
    if (!saver) {
        st.SkipWithError("the game did not reach its sixth turn");
        return;
    }
    std::size_t objects = 0;
    // Each pass times the capture and the write together; BM_CaptureTurn times the capture alone,
    // so the difference approximates the write.
    for (auto _ : st) {
        std::optional<content::SavedGame> g = content::CaptureGame(*p.world);
        objects = g ? g->objects.size() : 0;
        benchmark::DoNotOptimize(saver->store().Write(*g));
    }
    st.counters["objects"] = static_cast<double>(objects);
    st.counters["file_bytes"] = p.Bytes("");
    st.counters["log_bytes"] = p.Bytes("-wal");
}
BENCHMARK(BM_SaveTurn)->Unit(benchmark::kMicrosecond);

void BM_CaptureTurn(benchmark::State& st) {
    Played& p = Game();
    if (!p.ok) {
        st.SkipWithError("the game did not reach its sixth turn");
        return;
    }
    for (auto _ : st) benchmark::DoNotOptimize(content::CaptureGame(*p.world));
}
BENCHMARK(BM_CaptureTurn)->Unit(benchmark::kMicrosecond);

void BM_LoadSave(benchmark::State& st) {
    Played& p = Game();
    if (!p.ok) {
        st.SkipWithError("the game did not reach its sixth turn");
        return;
    }
    for (auto _ : st) {
        // A new store for each pass puts opening and closing it inside the timing, along with the
        // load.
        content::SaveStore store(p.dir / content::SaveStore::kFileName);
        benchmark::DoNotOptimize(store.Load());
    }
}
BENCHMARK(BM_LoadSave)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
