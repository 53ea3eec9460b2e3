// Whole autoplayed games of the "Game" scene at full speed: physics, game logic, UI
// layout and hit-testing, without drawing (add --benchmark_filter=Drawn for the software
// renderer too). One iteration is one game from load to game over.
//
// Arguments: time scale (pinned: the speed-up, the state changes and the TimeManager all
// hold it), balls per volley (0: the game's own count, starting at 5; otherwise that many,
// one per frame, so they are all in flight together). Counters: frames per game, mean µs
// per frame over the game and over the frames in which balls fly, and the mean and
// highest number of balls in flight, and simulated (scaled) game seconds per wall second.
// Scale 0 leaves the game's own speed-up in charge, as a player's game would run.
//
// BM_WorstFrame: a whole drawn frame at the worst load. BM_AutoplayMemory: resident
// memory over 100 autoplayed games. BM_Autoplay: autoplay throughput, with and without
// its sound written out.
#include "content/autoplay/AutoPlayer.h"
#include "content/Scenes.h"
#include "content/Systems.h"
#include "content/sounds/GameSounds.h"
#include "engine/World.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/WavWriter.h"
#include "game/EnemyBlock.h"
#include "game/FieldManager.h"
#include "game/FieldPosition.h"
#include "game/GameStateManager.h"
#include "game/Player_Fortress.h"
#include "game/TimeManager.h"
#include "platform/SdlRenderBackend.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <memory>
#include <span>
#include <string>

using namespace bulwark;
using State = GameStateManager::GameState;

namespace {

struct Rig {
    std::unique_ptr<platform::SdlRenderBackend> backend;
    engine::World world;
    content::AutoPlayer player{1 << 30};
    float scale;
    int balls;
    engine::Ref<GameStateManager> tuned;

    Rig(float timeScale, int ballsPerVolley, bool drawn, engine::AudioMode audio = engine::AudioMode::None)
        : scale(timeScale), balls(ballsPerVolley) {
        world.random().SetRunSeed(42);
        // Made once, outside the timing; the music too, so its worker thread is idle.
        const content::GameSounds& sounds = content::GameSounds::Get();
        for (const auto* list : {&sounds.menuTracks, &sounds.gameTracks})
            for (const auto& clip : *list) clip->Prepare();
        if (drawn) backend = platform::SdlRenderBackend::CreateHeadless({540, 960});
        content::InstallSystems(world, backend.get(), audio);
        content::RegisterScenes(world);
        world.LoadSceneNow("Game");
    }

    // Each new game: pin the time scale and the volley size.
    void Tune() {
        GameStateManager* gsm = world.Instance<GameStateManager>();
        if (!gsm || tuned.Get() == gsm) return;
        tuned = engine::Ref<GameStateManager>(gsm);
        if (scale <= 0) return;
        gsm->normalTimeScale = scale;
        gsm->maxTimeScale = scale;
        if (auto* tm = world.FindObjectOfType<TimeManager>()) {
            tm->normalTimeScale = scale;
            tm->scaleChangeSpeed = 1e6f;
        }
        if (Player_Fortress* fortress = world.Instance<Player_Fortress>(); fortress && balls > 0) {
            fortress->IncreaseBallCount(balls - fortress->ballCount);
            fortress->remainingBallsToShoot = balls;
            fortress->timeBetweenShots = 0.01f;
        }
    }

    void Frame() {
        world.input().BeginFrame();
        Tune();
        player.Feed(world, world.input());
        world.Frame(1.0f / 60.0f);
        // Pickups add balls; keep the volley at the asked size.
        if (Player_Fortress* fortress = world.Instance<Player_Fortress>(); fortress && balls > 0 && fortress->ballCount != balls)
            fortress->IncreaseBallCount(balls - fortress->ballCount);
    }
};

void RunGames(benchmark::State& st, bool drawn) {
    Rig rig(static_cast<float>(st.range(0)), static_cast<int>(st.range(1)), drawn);
    long frames = 0, flightFrames = 0, ballFrames = 0;
    int maxBalls = 0;
    double seconds = 0, flightSeconds = 0, gameSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : st) {
        const double gameStart = rig.world.time().timeExact();
        const int target = rig.player.GamesPlayed() + 1;
        while (rig.player.GamesPlayed() < target && !rig.player.Stuck()) {
            const auto t0 = Clock::now();
            rig.Frame();
            const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
            ++frames;
            seconds += dt;
            const GameStateManager* gsm = rig.world.Instance<GameStateManager>();
            if (gsm && (gsm->currentGameState == State::Shooting ||
                        gsm->currentGameState == State::WaitingForBallsToEscape)) {
                const int n = gsm->CountBalls();
                ++flightFrames;
                flightSeconds += dt;
                ballFrames += n;
                maxBalls = std::max(maxBalls, n);
            }
        }
        gameSeconds += rig.world.time().timeExact() - gameStart;
        if (rig.player.Stuck()) st.SkipWithError("a game or a volley ran into the autoplayer's frame cap");
    }
    const double games = static_cast<double>(st.iterations());
    st.counters["frames/game"] = static_cast<double>(frames) / games;
    st.counters["us/frame"] = frames ? seconds * 1e6 / static_cast<double>(frames) : 0;
    st.counters["us/flight_frame"] = flightFrames ? flightSeconds * 1e6 / static_cast<double>(flightFrames) : 0;
    st.counters["balls_in_flight"] = flightFrames ? static_cast<double>(ballFrames) / static_cast<double>(flightFrames) : 0;
    st.counters["max_balls"] = maxBalls;
    st.counters["game_s/wall_s"] = seconds > 0 ? gameSeconds / seconds : 0;
}

void BM_Game(benchmark::State& st) { RunGames(st, false); }

// Sets up a volley that never ends: every block gets `health` points, the time scale
// is pinned, and frames run until all `balls` fly. With `fillField` every empty cell
// outside the save zone gets a block first. False (and the benchmark skipped) when the
// scene lacks its pieces.
bool StartSteadyVolley(benchmark::State& st, Rig& rig, int balls, int health, bool fillField) {
    for (int i = 0; i < 10; ++i) rig.Frame();  // the scene settles
    FieldManager* field = rig.world.Instance<FieldManager>();
    Player_Fortress* fortress = rig.world.Instance<Player_Fortress>();
    GameStateManager* gsm = rig.world.Instance<GameStateManager>();
    if (!field || !fortress || !gsm) {
        st.SkipWithError("the Game scene lacks its field, fortress or state machine");
        return false;
    }
    if (fillField)
        for (int x = -field->xBlockCount; x <= field->xBlockCount; ++x)
            for (int y = -field->yBlockCount; y <= field->yBlockCount; ++y) {
                FieldPosition* cell = field->GetField(x, y);
                if (cell && !cell->objectOnField.Get() && !field->PositionInSaveZone(x, y))
                    field->SpawnEnemyOnPosition(x, y);
            }
    for (auto& r : field->allBricks)
        if (auto* b = r.Get() ? r->GetComponent<EnemyBlock>() : nullptr) b->SetHealth(health);
    gsm->maxTimeScale = rig.scale;
    rig.world.time().SetTimeScale(rig.scale);
    gsm->SetGameState(State::Shooting);
    fortress->Shoot();
    for (int i = 0; i < 10 * balls + 600 && gsm->CountBalls() < balls; ++i) {
        rig.world.input().BeginFrame();
        rig.world.Frame(1.0f / 60.0f);
    }
    return true;
}

void TimeFrames(benchmark::State& st, Rig& rig) {
    for (auto _ : st) {
        rig.world.input().BeginFrame();
        rig.world.Frame(1.0f / 60.0f);
    }
    if (const GameStateManager* gsm = rig.world.Instance<GameStateManager>()) st.counters["balls_in_flight"] = gsm->CountBalls();
}

// Steady flight: the blocks made unbreakable, so a volley of N balls bounces inside the
// field for ever; one iteration is one frame once all N fly.
void BM_Flight(benchmark::State& st) {
    const int balls = static_cast<int>(st.range(1));
    Rig rig(static_cast<float>(st.range(0)), balls, false);
    if (StartSteadyVolley(st, rig, balls, 1 << 30, false)) TimeFrames(st, rig);
}
void BM_GameDrawn(benchmark::State& st) { RunGames(st, true); }

// The heaviest frame the game can meet: every cell outside the save zone holds a block
// (999 points, as wide as a label gets in a real game; none breaks during the run), 50
// balls fly at time scale 10, and the frame is drawn.
void BM_WorstFrame(benchmark::State& st) {
    Rig rig(10, 50, true);
    if (!StartSteadyVolley(st, rig, 50, 999, true)) return;
    TimeFrames(st, rig);
    if (const FieldManager* field = rig.world.Instance<FieldManager>())
        st.counters["blocks"] = static_cast<double>(field->allBricks.size());
}

double ResidentMB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// 100 games with the game's own speed-up, undrawn, as `--autoplay --games 100` plays
// them: resident memory after game 10, 50 and 100, and the process's peak.
void BM_AutoplayMemory(benchmark::State& st) {
    for (auto _ : st) {
        Rig rig(0, 0, false);
        double at10 = 0, at50 = 0;
        while (rig.player.GamesPlayed() < 100 && !rig.player.Stuck()) {
            rig.Frame();
            if (rig.player.GamesPlayed() == 10 && at10 == 0) at10 = ResidentMB();
            if (rig.player.GamesPlayed() == 50 && at50 == 0) at50 = ResidentMB();
        }
        st.counters["rss_MB@10"] = at10;
        st.counters["rss_MB@50"] = at50;
        st.counters["rss_MB@100"] = ResidentMB();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    st.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// `--headless --autoplay` as the app runs it, one game per iteration: without sound
// (nothing is mixed), and with its sound written out as `--audio-out` writes it (the
// loopback mix into a WAV file). Counters: the mean µs per frame and simulated game seconds
// per wall second.
void BM_Autoplay(benchmark::State& st) {
    const bool sound = st.range(0) != 0;
    if (sound && !engine::AudioDevice::LoopbackAvailable()) {
        st.SkipWithError("no loopback sound output on this machine");
        return;
    }
    Rig rig(0, 0, false, sound ? engine::AudioMode::Loopback : engine::AudioMode::None);
    const std::string wav = "/tmp/bench_autoplay_" + std::to_string(getpid()) + ".wav";
    engine::WavWriter file;
    if (sound) {
        auto* audio = rig.world.GetSystem<engine::AudioSystem>();
        if (!audio || !file.Open(wav, audio->sampleRate(), engine::AudioDevice::kChannels)) {
            st.SkipWithError("cannot write the sound file");
            return;
        }
        audio->SetCaptureSeconds(0);
        audio->SetOutputTap([&file](std::span<const float> samples) { file.Append(samples); });
    }
    long frames = 0;
    double gameSeconds = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : st) {
        const double gameStart = rig.world.time().timeExact();
        const int target = rig.player.GamesPlayed() + 1;
        while (rig.player.GamesPlayed() < target && !rig.player.Stuck()) {
            rig.Frame();
            ++frames;
        }
        gameSeconds += rig.world.time().timeExact() - gameStart;
        if (rig.player.Stuck()) st.SkipWithError("a game or a volley ran into the autoplayer's frame cap");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    st.counters["us/frame"] = frames ? seconds * 1e6 / static_cast<double>(frames) : 0;
    st.counters["game_s/wall_s"] = seconds > 0 ? gameSeconds / seconds : 0;
    if (sound) {
        rig.world.GetSystem<engine::AudioSystem>()->SetOutputTap({});
        file.Close();
        std::remove(wav.c_str());
    }
}

} // namespace

BENCHMARK(BM_Autoplay)->Arg(0)->Arg(1)->ArgName("sound")->Unit(benchmark::kMillisecond)->Iterations(20);

// Time scale 1, the game's cap (10) and the engine's (100); the game's own volleys, then 50
// and 200 balls at once.
BENCHMARK(BM_Game)
    ->ArgsProduct({{0, 1, 10, 100}, {0}})
    ->Args({1, 50})->Args({10, 50})->Args({1, 200})->Args({10, 200})
    ->ArgNames({"scale", "balls"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Flight)
    ->ArgsProduct({{1, 10}, {5, 50, 200}})
    ->ArgNames({"scale", "balls"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameDrawn)->Args({1, 0})->Args({10, 200})->ArgNames({"scale", "balls"})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WorstFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutoplayMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
