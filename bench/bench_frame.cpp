// The bare frame loop: 1,000 objects, each with an updating component and three
// routines. Reports time per frame and heap allocations per frame in steady state.
#include "engine/World.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
}

// Replaces the global allocator for the whole program, so allocations inside the engine and the
// libraries are counted too. A size of 0 asks for 1 byte, because malloc(0) may return null, which
// would be taken for failure here.
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Memory now comes from malloc, so both forms of delete must hand it back with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace bulwark::engine;

namespace {

struct Spinner : Component {
    float angle = 0;
    void Update() override {
        angle += 90.0f * time().deltaTime();
        transform().SetLocalRotation(QuatFromEulerDegrees({0, 0, angle}));
    }
};

Routine Pulse(Transform& t) {
    while (true) {
        co_await WaitForSeconds{0.25f};
        t.SetLocalScale(t.localScale() * 1.0001f);
    }
}

// All the Ticks share one counter, so a thousand of them raise it by 1,000 a frame, while the
// Watch routines test the same number.
Routine Tick(int& n) {
    while (true) {
        co_await NextFrame{};
        ++n;
    }
}

Routine Watch(const int& n) {
    while (true) co_await WaitUntil{[&n] { return n % 7 == 0; }};
}

void BM_FrameLoop(benchmark::State& state) {
    World world;
    // Static, so that it outlives the world, whose routines hold references to it.
    static int counter = 0;
    for (int i = 0; i < 1000; ++i) {
        auto& o = world.CreateObject("obj");
        auto& s = o.AddComponent<Spinner>();
        s.StartRoutine(Pulse(o.transform()));
        s.StartRoutine(Tick(counter));
        s.StartRoutine(Watch(counter));
    }
    // These 120 frames cover 2 seconds, enough for each Pulse to wake several times before
    // allocations are counted.
    for (int i = 0; i < 120; ++i) world.Frame(1.0f / 60.0f);  // settle
    // Read after the setup and settling, so the counter covers just the frames of the timed loop.
    const long before = g_allocations.load();
    long frames = 0;
    for (auto _ : state) {
        world.input().BeginFrame();
        world.Frame(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames));
    state.counters["routines"] = static_cast<double>(world.routines().RunningCount());
}
BENCHMARK(BM_FrameLoop)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
