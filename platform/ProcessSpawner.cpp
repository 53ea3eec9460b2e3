#include "platform/ProcessSpawner.h"

#include "engine/Log.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace bulwark::platform {

namespace {
std::vector<pid_t>& Children() {
    static std::vector<pid_t> children;
    return children;
}
} // namespace

bool ProcessSpawner::Spawn(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) return false;
    ReapFinished();
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        engine::Log::Error("could not start " + argv.front() + ": " + std::strerror(rc));
        return false;
    }
    Children().push_back(pid);
    return true;
}

int ProcessSpawner::ReapFinished() {
    auto& children = Children();
    int reaped = 0;
    for (std::size_t i = 0; i < children.size();) {
        int status = 0;
        const pid_t r = waitpid(children[i], &status, WNOHANG);
        // ECHILD: already collected elsewhere (or SIGCHLD ignored): nothing left to wait for.
        if (r == children[i] || (r < 0 && errno == ECHILD)) {
            children[i] = children.back();
            children.pop_back();
            ++reaped;
        } else {
            ++i;
        }
    }
    return reaped;
}

std::size_t ProcessSpawner::Running() { return Children().size(); }

} // namespace bulwark::platform
