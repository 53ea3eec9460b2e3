// Start-up: wall time of `bulwark --headless --frames 1`, from the spawn to the exit of a
// process that draws its first frame and stops; the data folder is made by a warm-up run
// before the timing (a returning player's start). With `--audio-out`, the same run that
// mixes its sound. The machine is shared: compare medians of the repetitions.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

bool Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_StartToFirstFrame(benchmark::State& st) {
    char dirTemplate[] = "/tmp/bulwark-start-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) {
        st.SkipWithError("no temporary folder");
        return;
    }
    std::vector<std::string> args{BULWARK_EXE, "--headless", "--frames", "1", "--data-dir", dir};
    if (st.range(0)) args.insert(args.end(), {"--audio-out", std::string(dir) + "/out.wav"});
    if (!Run(args)) st.SkipWithError("the warm-up run failed");
    for (auto _ : st)
        if (!Run(args)) {
            st.SkipWithError("a run failed");
            break;
        }
    std::filesystem::remove_all(dir);
}

} // namespace

BENCHMARK(BM_StartToFirstFrame)
    ->Arg(0)->Arg(1)->ArgName("sound")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)->Repetitions(5);

BENCHMARK_MAIN();
