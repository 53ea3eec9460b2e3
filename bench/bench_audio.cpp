// Audio costs: mixing 16 playing sources on the loopback device (time per second of
// output, straight and through the frame loop), and synthesising the game's sounds.
#include "content/sounds/GameSounds.h"
#include "content/sounds/MusicSynth.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace bulwark;
using namespace bulwark::engine;

namespace {

constexpr int kSources = 16;

// Two seconds of a mono sine at 48 kHz (96,000 samples). The amplitude of 0.05 leaves headroom:
// sixteen tones at their peaks together add up to about 0.8, below full scale.
std::shared_ptr<AudioClip> Tone(float hz) {
    std::vector<float> s(96000);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = 0.05f * std::sin(6.2831853f * hz * static_cast<float>(i) / 48000);
    return AudioClip::FromFloat("tone", 1, 48000, std::move(s));
}

// A world with 16 looping sources at different pitches, all through the Effects group.
struct MixScene {
    World world;
    AudioSystem* audio = nullptr;
    explicit MixScene(bool capture) {
        audio = &world.AddSystem<AudioSystem>(AudioMode::Loopback);
        if (!capture) audio->SetCaptureSeconds(0);
        for (int i = 0; i < kSources; ++i) {
            auto& s = world.CreateObject("source").AddComponent<AudioSource>();
            // Tones run from 220 Hz to 775 Hz and pitches from 0.8 to 1.55, so apart from source
            // 4, at about 1.0, the sources play off their clip's native rate.
            s.SetClip(Tone(220.0f + 37.0f * i));
            s.SetLoop(true);
            s.SetPitch(0.8f + 0.05f * i);
            s.SetOutputGroup("Effects");
            // Play is called by hand instead, so that the voices are already running when the
            // constructor returns; the busyVoices check below counts on that.
            s.SetPlayOnAwake(false);
            s.Play();
        }
    }
};

void BM_MixSixteenSourcesPerSecondOfOutput(benchmark::State& state) {
    if (!AudioDevice::LoopbackAvailable()) {
        state.SkipWithError("no loopback device");
        return;
    }
    MixScene scene(state.range(0) != 0);
    // With fewer voices the mix would be cheaper and the figure would no longer stand for sixteen
    // sources.
    if (scene.audio->busyVoices() != kSources) {
        state.SkipWithError("sources did not start");
        return;
    }
    for (auto _ : state) scene.audio->Advance(1.0);  // one second of 48 kHz stereo
    // One iteration makes one second of output, so iterations per second of measured time is also
    // how many times faster than real time the mixer runs.
    state.counters["outputSeconds/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) ? "with capture" : "no capture");
}
BENCHMARK(BM_MixSixteenSourcesPerSecondOfOutput)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MixSixteenSourcesThroughSixtyFrames(benchmark::State& state) {
    if (!AudioDevice::LoopbackAvailable()) {
        state.SkipWithError("no loopback device");
        return;
    }
    MixScene scene(false);
    // Sixty frames of 1/60 s make up one second of output again, so the result compares directly
    // with the straight mix above; the difference is the cost of going through the frame loop in
    // small pieces.
    for (auto _ : state)
        for (int f = 0; f < 60; ++f) scene.world.Frame(1.0f / 60.0f);
    state.counters["outputSeconds/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixSixteenSourcesThroughSixtyFrames)->Unit(benchmark::kMillisecond);

void BM_PlayOneShot(benchmark::State& state) {
    MixScene scene(false);
    auto& s = scene.world.CreateObject("shooter").AddComponent<AudioSource>();
    // Fetched before the loop, so that synthesising the sounds is not timed. No frame runs between
    // the shots, so the loop times the call alone.
    auto clip = content::GameSounds::Get().blockHits[0];
    for (auto _ : state) s.PlayOneShot(clip, 0.8f);
}
BENCHMARK(BM_PlayOneShot);

void BM_SynthesizeEffects(benchmark::State& state) {
    for (auto _ : state) {
        content::GameSounds sounds(false);  // effects now, music deferred (not made)
        benchmark::DoNotOptimize(sounds.shot);
    }
}
BENCHMARK(BM_SynthesizeEffects)->Unit(benchmark::kMillisecond);

void BM_SynthesizeTrack(benchmark::State& state) {
    std::vector<content::SongPlan> plans = content::GameSounds::MenuPlans();
    // The game plans go after the menu plans, so the benchmark argument indexes the joined list;
    // the range 0 to 2 needs at least three plans in all.
    for (auto& p : content::GameSounds::GamePlans()) plans.push_back(p);
    const content::SongPlan& plan = plans[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        // The buffer is allocated inside the loop, so its allocation and zero fill count as part
        // of the track's cost.
        std::vector<float> out(content::SongFrames(plan));
        content::RenderSong(plan, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(plan.name + ", " + std::to_string(static_cast<int>(content::SongSeconds(plan))) + " s");
}
BENCHMARK(BM_SynthesizeTrack)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_SynthesizeEverythingOnOneThread(benchmark::State& state) {
    for (auto _ : state) {
        // The constructor makes the effects and leaves the music deferred; the Prepare calls then
        // make the tracks one after another.
        content::GameSounds sounds(false);
        for (const auto& c : sounds.menuTracks) c->Prepare();
        for (const auto& c : sounds.gameTracks) c->Prepare();
    }
}
BENCHMARK(BM_SynthesizeEverythingOnOneThread)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
