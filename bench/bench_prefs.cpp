// Preference store costs: a committed write on a real file (one synced WAL append),
// reads of each type, and the same on a memory store for comparison.
#include "engine/Log.h"
#include "engine/PreferenceStore.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using bulwark::engine::PreferenceStore;
namespace fs = std::filesystem;

// Times a PreferenceStore against the backing chosen by range(0). TempStore opens the store and
// seeds 102 keys before the timed loop starts, so setup stays out of the figures. On the way out
// it closes the store first and then deletes its directory, so the database is not removed while
// open.
struct TempStore {
    fs::path dir;
    PreferenceStore store;
    explicit TempStore(bool onFile) {
        std::string pattern = (fs::temp_directory_path() / "bulwark-bench-prefs-XXXXXX").string();
        // mkdtemp rewrites the X's inside pattern, so pattern holds the real path afterwards. A
        // failed call leaves dir empty, which selects memory below and skips remove_all.
        dir = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
        store.Open(onFile && !dir.empty() ? dir / "preferences.sqlite" : fs::path(":memory:"));
        for (int i = 0; i < 100; ++i) store.SetInt("Key" + std::to_string(i), i);
        store.SetString("PREF_NextAdDate", "45123.501234");
        store.SetFloat("Volume", 0.5f);
    }
    ~TempStore() {
        store.Close();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

void SetInt(benchmark::State& state) {
    TempStore t(state.range(0) != 0);
    int i = 0;
    // Counting up gives each write a value different from the one stored.
    for (auto _ : state) benchmark::DoNotOptimize(t.store.SetInt("Highscore", ++i));
}

void GetInt(benchmark::State& state) {
    TempStore t(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(t.store.GetInt("Key42"));
}

void GetString(benchmark::State& state) {
    TempStore t(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(t.store.GetString("PREF_NextAdDate"));
}

void GetAbsent(benchmark::State& state) {
    TempStore t(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(t.store.GetInt("Missing", 1));
}

void OpenExisting(benchmark::State& state) {
    TempStore t(true);
    fs::path file = t.store.File();
    // Leaves the seeded file on disk with no other connection from this benchmark; t deletes it
    // after the loop.
    t.store.Close();
    PreferenceStore store;
    for (auto _ : state) {
        store.Open(file);
        store.Close();
    }
}

// Argument: 1 = file store, 0 = memory store.
BENCHMARK(SetInt)->Arg(1)->Arg(0);
BENCHMARK(GetInt)->Arg(1)->Arg(0);
BENCHMARK(GetString)->Arg(1)->Arg(0);
BENCHMARK(GetAbsent)->Arg(1)->Arg(0);
BENCHMARK(OpenExisting);

} // namespace

BENCHMARK_MAIN();
