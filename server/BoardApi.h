// The board's HTTP API, apart from any HTTP library: a parsed request in, a response
// out. Versioned under /v1; JSON bodies; errors as {"error": "..."} with 400 (bad
// JSON or values), 401 (missing or unknown token), 404, 405, 409 (an idempotency key
// reused for another score), 413, 429 (rate limits) and 503 (the store is away).
// Every request that changes data carries "Authorization: Bearer TOKEN", and the
// player it acts for is the token's: no path or body names the player to change.
//
// Handle() is safe from any number of threads at once, each on its own io_context.
#pragma once

#include "server/BoardStore.h"
#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/ReplayQueue.h"

#include <string>
#include <vector>

namespace bulwark::board {

struct ApiRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::string body;
    std::string remote;  // the peer's address
    std::string authorization;
    std::string forwardedFor;  // X-Forwarded-For, used only with trustForwarded
};

struct ApiResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct ApiSettings {
    std::vector<std::string> acceptedVersions;  // game versions whose replays are taken
    double addressRate = 50;                    // requests per second per address
    double addressBurst = 100;
    long long playerRate = 20;  // requests with a token per second per player (and its burst)
    std::size_t maxReplayBytes = 256 * 1024;
    bool trustForwarded = false;  // behind HAProxy: the client is the last X-Forwarded-For
};

// Largest body any request may carry (the replay and a little JSON around it).
inline constexpr std::size_t kMaxBodyBytes = 300 * 1024;

class BoardApi {
public:
    BoardApi(BoardStore& store, ReplayQueue& queue, Metrics& metrics, ApiSettings settings);

    // A coroutine on the io_context of the connection that asked.
    net::awaitable<ApiResponse> Handle(ApiRequest request);

private:
    struct Route;
    net::awaitable<ApiResponse> Dispatch(const ApiRequest& request, Route& route);
    // The player a token names; every call that changes data goes through here.
    net::awaitable<std::string> Authenticate(const ApiRequest& request);

    BoardStore& store_;
    ReplayQueue& queue_;
    Metrics& metrics_;
    ApiSettings settings_;
    RateLimiter addresses_;
    RateLimiter players_;
};

}  // namespace bulwark::board
