/*
 * Turns the command line into a ServerOptions and picks the verifier it calls for.
 * ParseServerOptions walks the arguments once, storing values as it meets them, and stops at the
 * first bad one with the reason in error. Defaults that depend on several options are settled
 * after the loop, so the order of options does not matter to them. MakeVerifierFactory then works
 * from the finished options.
 */
#include "server/ServerOptions.h"

#include "server/ChildProcessVerifier.h"
#include "server/Validation.h"

#include <charconv>
#include <string_view>

namespace bulwark::board {

namespace {

// Splits at the last colon and requires the rest to be a port from 1 to 65535 with nothing after
// it: redis:6380 gives host redis and port 6380, while redis:63x fails. out changes only on
// success.
bool ParseAddress(std::string_view text, RedisAddress& out) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    int port = 0;
    const auto r = std::from_chars(text.data() + colon + 1, text.data() + text.size(), port);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || port <= 0 || port > 65535) return false;
    out.host = std::string(text.substr(0, colon));
    out.port = port;
    return true;
}

// T is deduced from out and both limits together, so the limits must have the field's exact type,
// hence 1LL for playerRate. Trailing characters fail: 8080x is no port. out keeps its old value on
// failure.
template <typename T>
bool ParseNumber(std::string_view text, T& out, T least, T most) {
    T value{};
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < least || value > most) return false;
    out = value;
    return true;
}

}  // namespace

const char* ServerUsage() {
    return "usage: bulwark-board [options]\n"
           "  --listen ADDRESS        address to listen on (127.0.0.1)\n"
           "  --port N                port (8080; 0 picks a free one)\n"
           "  --redis HOST:PORT       the store: Redis or the proxy in front of its shards (127.0.0.1:6379)\n"
           "  --queue HOST:PORT       the Redis holding the replay queue (the store's)\n"
           "  --accept-version V      game version whose replays are taken (repeatable; this build's)\n"
           "  --workers N             verifier workers in this process (0)\n"
           "  --game PATH             the game executable the workers replay with\n"
           "  --verify-only           run verifier workers and no HTTP\n"
           "  --address-rate R        requests per second per address (50)\n"
           "  --address-burst B       burst per address (100)\n"
           "  --player-rate R         requests per second per player (20)\n"
           "  --trust-forwarded       take the client address from X-Forwarded-For (behind HAProxy)\n"
           "  --threads N             threads serving requests (one per core this process may use)\n"
           "  --request-deadline-ms N a whole request must arrive within this (10000)\n";
}

std::optional<ServerOptions> ParseServerOptions(int argc, char** argv, std::string& error) {
    ServerOptions o;
    o.listener.port = 8080;
    bool queueGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const bool hasValue = i + 1 < argc;
        // Each call moves i on to the value, so it may be called once per option; afterwards
        // argv[i] is the value, which bad reports, while a still names the option.
        auto value = [&]() -> std::string_view { return argv[++i]; };
        auto bad = [&](std::string_view what) {
            error = "bad value for " + std::string(a) + ": " + std::string(what);
            return std::nullopt;
        };
        // error is left untouched here, so the caller must pass it in empty to tell help from a
        // bad command line.
        if (a == "--help" || a == "-h") return std::nullopt;
        if (a == "--verify-only") { o.serve = false; continue; }
        if (a == "--trust-forwarded") { o.api.trustForwarded = true; continue; }
        // Options without a value are handled above this check, because one of them may be the
        // last argument.
        if (!hasValue) {
            error = a.rfind("--", 0) == 0 ? "missing value for " + std::string(a) : "unknown argument " + std::string(a);
            return std::nullopt;
        }
        if (a == "--listen") o.listener.address = std::string(value());
        else if (a == "--port") { if (!ParseNumber(value(), o.listener.port, 0, 65535)) return bad(argv[i]); }
        else if (a == "--redis") { if (!ParseAddress(value(), o.store)) return bad(argv[i]); }
        else if (a == "--queue") { if (!ParseAddress(value(), o.queue)) return bad(argv[i]); queueGiven = true; }
        else if (a == "--accept-version") {
            const auto v = value();
            if (!IsGameVersion(v)) return bad(v);
            o.api.acceptedVersions.emplace_back(v);
        }
        else if (a == "--workers") { if (!ParseNumber(value(), o.workers, 0, 1024)) return bad(argv[i]); }
        else if (a == "--game") o.gameExe = std::string(value());
        else if (a == "--address-rate") { if (!ParseNumber(value(), o.api.addressRate, 0.001, 1e9)) return bad(argv[i]); }
        else if (a == "--address-burst") { if (!ParseNumber(value(), o.api.addressBurst, 1.0, 1e9)) return bad(argv[i]); }
        else if (a == "--player-rate") { if (!ParseNumber(value(), o.api.playerRate, 1LL, 1000000000LL)) return bad(argv[i]); }
        else if (a == "--threads") { if (!ParseNumber(value(), o.listener.threads, 1, 4096)) return bad(argv[i]); }
        else if (a == "--request-deadline-ms") {
            long long ms = 0;
            if (!ParseNumber(value(), ms, 100LL, 600000LL)) return bad(argv[i]);
            o.listener.requestDeadline = std::chrono::milliseconds(ms);
        } else {
            error = "unknown argument " + std::string(a);
            return std::nullopt;
        }
    }
    // Done after the loop so that --redis counts wherever it stands on the command line.
    if (!queueGiven) o.queue = o.store;
    if (o.api.acceptedVersions.empty()) o.api.acceptedVersions.emplace_back(BULWARK_VERSION);
    // With no HTTP and no workers the process would have nothing to do.
    if (!o.serve && o.workers == 0) o.workers = 1;
    return o;
}

VerifierPool::Factory MakeVerifierFactory(const ServerOptions& options) {
    if (options.gameExe.empty()) return {};
    // The lambda copies the path, so the factory does not depend on options staying alive, and
    // each call makes a separate verifier.
    return [game = options.gameExe] { return std::make_unique<ChildProcessVerifier>(game); };
}

}  // namespace bulwark::board
