#pragma once
// Several processes started at one moment, as instances of the game sharing a data
// folder would be: for tests of files that several writers share.
#include <functional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace bulwark::test {

// Forks n processes that wait at a gate, runs beforeStart, opens the gate and collects
// each child's exit code (child(i)'s result; -1 for a child killed by a signal).
inline std::vector<int> RunTogether(int n, const std::function<int(int)>& child,
                                    const std::function<void()>& beforeStart = {}) {
    int gate[2];
    if (pipe(gate) != 0) return {};
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(gate[1]);
            char c;
            while (read(gate[0], &c, 1) > 0) {
            }
            _exit(child(i));
        }
        pids.push_back(pid);
    }
    close(gate[0]);
    if (beforeStart) beforeStart();
    close(gate[1]);
    std::vector<int> codes;
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

} // namespace bulwark::test
