// Fuzz target for the board's request handling: any bytes as a request (first line
// "METHOD TARGET", second line the Authorization header, where TOKEN stands for a real
// player's token, the rest the body) through the whole API against a real
// redis-server that the target starts on a free loopback port. An answer of 500 (an
// unexpected exception) or one that is not JSON where JSON is promised is a finding.
// Built and run by scripts/fuzz.sh.
#include "server/BoardApi.h"
#include "tests/server/FreePort.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

using namespace bulwark::board;
using bulwark::board::test::FreePort;

namespace {

struct Board {
    RedisAddress address;
    std::unique_ptr<RedisPool> pool;
    std::unique_ptr<BoardStore> store;
    std::unique_ptr<ReplayQueue> queue;
    Metrics metrics;
    std::unique_ptr<BoardApi> api;
    std::string token;
    long inputs = 0;
};
Board* board = nullptr;

void StartRedis(int port, const std::string& dir) {
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // goes with the fuzzer, however it ends
        const std::string p = std::to_string(port);
        execlp("redis-server", "redis-server", "--port", p.c_str(), "--bind", "127.0.0.1", "--dir", dir.c_str(),
               "--save", "", "--appendonly", "no", "--logfile", (dir + "/redis.log").c_str(), nullptr);
        _exit(127);
    }
}

void Reset() {
    RedisConnection c(board->address);
    c.Command({"FLUSHALL"});
    ApiRequest create{"POST", "/v1/players", R"({"name":"fuzz"})", "127.0.0.1", "", ""};
    board->token = nlohmann::json::parse(RunHere(board->api->Handle(create)).body)["token"];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    board = new Board;
    char pattern[] = "/tmp/bulwark-fuzz-board-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    board->address = {"127.0.0.1", FreePort()};
    StartRedis(board->address.port, dir);
    board->pool = std::make_unique<RedisPool>(board->address);
    board->store = std::make_unique<BoardStore>(*board->pool);
    board->queue = std::make_unique<ReplayQueue>(*board->pool);
    ApiSettings settings;
    settings.acceptedVersions = {"0.1.0"};
    settings.addressRate = settings.addressBurst = 1e12;
    settings.playerRate = 1LL << 40;
    board->api = std::make_unique<BoardApi>(*board->store, *board->queue, board->metrics, settings);
    for (int i = 0; i < 200; ++i) {
        try {
            if (RunHere(board->store->Ping())) break;
        } catch (const StoreUnavailable&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t first = text.find('\n');
    const std::string_view line = text.substr(0, first);
    const std::size_t space = line.find(' ');
    ApiRequest r;
    r.method = std::string(line.substr(0, space));
    r.target = space == std::string_view::npos ? "/" : std::string(line.substr(space + 1));
    r.remote = "127.0.0.1";
    if (first != std::string_view::npos) {
        const std::string_view rest = text.substr(first + 1);
        const std::size_t second = rest.find('\n');
        std::string auth(rest.substr(0, second));
        if (const std::size_t t = auth.find("TOKEN"); t != std::string::npos) auth.replace(t, 5, board->token);
        r.authorization = auth;
        if (second != std::string_view::npos) r.body = std::string(rest.substr(second + 1));
    }
    const ApiResponse out = RunHere(board->api->Handle(r));
    if (out.status == 500 || out.status < 200 || out.status > 599) __builtin_trap();
    if (out.contentType == "application/json" && nlohmann::json::parse(out.body, nullptr, false).is_discarded())
        __builtin_trap();
    // Keep Redis small over a long run.
    if (++board->inputs % 20000 == 0) Reset();
    return 0;
}
