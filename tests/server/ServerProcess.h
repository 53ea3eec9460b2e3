// Child processes for the board's tests: redis-server, nutcracker, HAProxy and
// bulwark-board, each on free loopback ports with its files in a temporary folder,
// stopped (SIGKILL if need be) when the object goes.
#pragma once

#include "FreePort.h"
#include "server/RedisConnection.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace bulwark::board::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (searched in PATH) with stdout and stderr into `log`.
    void Start(const std::vector<std::string>& argv, const std::filesystem::path& log);
    void Kill(int signal = 9);
    bool Running();
    // Its exit status once it ends, or -1 when it is still running after `limit` (then
    // it is killed).
    int Wait(std::chrono::milliseconds limit);

private:
    int pid_ = -1;
};

// One redis-server with the append-only file on, as the board runs it.
class RedisProcess {
public:
    explicit RedisProcess(const std::filesystem::path& dir);
    void Start();
    void Kill() { process_.Kill(9); }
    // SIGSTOP and SIGCONT: a Redis that holds its connections and answers nothing.
    void Pause() { process_.Kill(SIGSTOP); }
    void Resume() { process_.Kill(SIGCONT); }
    int Port() const { return port_; }
    RedisAddress Address() const { return {"127.0.0.1", port_}; }
    // One command on a fresh connection (throws StoreUnavailable when it is down).
    Reply Command(const std::vector<std::string_view>& args) const;

private:
    std::filesystem::path dir_;
    int port_;
    ChildProcess process_;
};

// Waits until `ready` holds, up to `limit`.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit = std::chrono::seconds(10));

// The API as a test client sees it.
struct Answer {
    int status = 0;  // 0: no answer
    nlohmann::json body;
    std::string text;
};
Answer Call(httplib::Client& client, const std::string& method, const std::string& path, const std::string& body = "",
            const std::string& token = "");

}  // namespace bulwark::board::test
