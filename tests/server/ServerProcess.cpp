/*
 * Starts the programs the tests need, waits until they answer and sends them requests. A positive
 * pid_ stands for a child not yet reaped, and each path that reaps it sets pid_ back to -1, so a
 * process number the system may reuse is not signalled later. RedisProcess builds on this: it
 * keeps its port and folder across Kill and Start, so a restarted Redis comes back at the same
 * address with its data.
 */
#include "ServerProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>
#include <thread>

// POSIX leaves it to the program to declare this; the children inherit the test's environment
// through it.
extern char** environ;

namespace bulwark::board::test {

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "bulwark-board-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form does not throw on a file that cannot be removed; an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(path_, ec);
}

void ChildProcess::Start(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    // Ends and reaps an earlier child first, as overwriting pid_ would lose track of it.
    Kill();
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Runs after descriptor 1 is opened, so stderr shares the log. O_APPEND keeps what an earlier
    // start wrote there.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    pid_ = pid;
}

void ChildProcess::Kill(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    // Only these two signals are expected to end the child, so only they wait for it. SIGSTOP and
    // SIGCONT leave it running or paused under the same pid_.
    if (signal == SIGKILL || signal == SIGTERM) {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

bool ChildProcess::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

int ChildProcess::Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // An exit with 3 gives 3; death by signal 9 gives 128 + 9 = 137, as in a shell.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Kill(SIGKILL);
    return -1;
}

RedisProcess::RedisProcess(const std::filesystem::path& dir) : dir_(dir), port_(FreePort()) {
    std::filesystem::create_directories(dir_);
    Start();
}

void RedisProcess::Start() {
    process_.Start({"redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1", "--dir", dir_.string(),
                    "--appendonly", "yes", "--appendfsync", "everysec", "--save", "", "--daemonize", "no"},
                   dir_ / "redis.log");
    const bool up = WaitFor([&] {
        try {
            // While Redis is still loading its append-only file it answers PING with an error,
            // which is not PONG, so the wait goes on until the data is back.
            return Command({"PING"}).str == "PONG";
        } catch (const StoreUnavailable&) {
            return false;
        }
    });
    if (!up) throw std::runtime_error("redis-server did not start on port " + std::to_string(port_));
}

Reply RedisProcess::Command(const std::vector<std::string_view>& args) const {
    RedisConnection c(Address());
    return c.Command(args);
}

bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last try, so a condition met during the final sleep still counts.
    return ready();
}

Answer Call(httplib::Client& client, const std::string& method, const std::string& path, const std::string& body,
            const std::string& token) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    auto send = [&]() -> httplib::Result {
        if (method == "POST") return client.Post(path.c_str(), headers, body, "application/json");
        if (method == "PUT") return client.Put(path.c_str(), headers, body, "application/json");
        if (method == "DELETE") return client.Delete(path.c_str(), headers);
        return client.Get(path.c_str(), headers);
    };
    const httplib::Result r = send();
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.text = r->body;
    // With exceptions off, a body that is not JSON gives a discarded value; the raw text stays in
    // a.text.
    a.body = nlohmann::json::parse(r->body, nullptr, false);
    return a;
}

}  // namespace bulwark::board::test
