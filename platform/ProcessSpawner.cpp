#include "platform/ProcessSpawner.h"

#include "engine/Log.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bulwark::platform {

namespace {

// A child and the pipe its stdout and stderr lead into.
struct Child {
    pid_t pid = 0;
    int output = -1;
    std::string name;
    std::array<char, 256> line{};  // the line being read; a longer one is logged in pieces
    std::size_t used = 0;
};

std::vector<Child>& Children() {
    static std::vector<Child> children;
    return children;
}

// Pipes of children that have ended while a program they started still holds the other
// end: read until it closes, so that program never writes into a pipe nobody reads.
std::vector<Child>& Draining() {
    static std::vector<Child> draining;
    return draining;
}

void LogLine(Child& c) {
    if (c.used > 0) engine::Log::Info(c.name + ": " + std::string(c.line.data(), c.used));
    c.used = 0;
}

// Takes what the child has printed so far; false once the pipe is closed.
bool ReadOutput(Child& c) {
    char buffer[512];
    while (c.output >= 0) {
        const ssize_t n = ::read(c.output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') LogLine(c);
            else if (c.used < c.line.size()) c.line[c.used++] = buffer[i];
            else {
                LogLine(c);
                c.line[c.used++] = buffer[i];
            }
        }
    }
    return false;
}

void CloseOutput(Child& c) {
    if (c.output >= 0) {
        ReadOutput(c);
        LogLine(c);
        ::close(c.output);
    }
    c.output = -1;
}

} // namespace

bool ProcessSpawner::Spawn(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) return false;
    ReapFinished();
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        engine::Log::Error("could not start " + argv.front() + ": " + std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        engine::Log::Error("could not start " + argv.front() + ": " + std::strerror(rc));
        return false;
    }
    ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
    Child child;
    child.pid = pid;
    child.output = out[0];
    child.name = argv.front();
    Children().push_back(std::move(child));
    return true;
}

int ProcessSpawner::ReapFinished() {
    auto& draining = Draining();
    for (std::size_t i = 0; i < draining.size();) {
        if (ReadOutput(draining[i])) {
            ++i;
            continue;
        }
        CloseOutput(draining[i]);
        draining[i] = std::move(draining.back());
        draining.pop_back();
    }
    auto& children = Children();
    int reaped = 0;
    for (std::size_t i = 0; i < children.size();) {
        Child& c = children[i];
        if (c.output >= 0 && !ReadOutput(c)) CloseOutput(c);
        int status = 0;
        const pid_t r = waitpid(c.pid, &status, WNOHANG);
        // ECHILD: already collected elsewhere (or SIGCHLD ignored): nothing left to wait for.
        if (r == c.pid || (r < 0 && errno == ECHILD)) {
            if (c.output >= 0 && ReadOutput(c)) draining.push_back(std::move(c));
            else CloseOutput(c);
            children[i] = std::move(children.back());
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
