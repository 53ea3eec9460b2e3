// bulwark-board's command line.
#pragma once

#include "server/BoardApi.h"
#include "server/HttpListener.h"
#include "server/RedisConnection.h"
#include "server/VerifierPool.h"

#include <optional>
#include <string>

namespace bulwark::board {

struct ServerOptions {
    RedisAddress store;
    RedisAddress queue;  // the replay queue's Redis (the store's unless --queue)
    ListenerSettings listener;
    ApiSettings api;
    bool serve = true;  // false: verifier workers only
    int workers = 0;
    std::string gameExe;  // the game, for `--replay FILE --verify`
};

// Empty with an empty `error` for --help; empty with the reason for a bad command line.
std::optional<ServerOptions> ParseServerOptions(int argc, char** argv, std::string& error);
const char* ServerUsage();

// The verifier the options ask for, or an empty factory when none can run.
VerifierPool::Factory MakeVerifierFactory(const ServerOptions& options);

}  // namespace bulwark::board
