// bulwark-board: the shared leaderboard server. See scripts/board-server.sh to run one.
#include "server/BoardApi.h"
#include "server/BoardStore.h"
#include "server/HttpListener.h"
#include "server/Metrics.h"
#include "server/RedisPool.h"
#include "server/ReplayQueue.h"
#include "server/ServerOptions.h"
#include "server/VerifierPool.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <pthread.h>

using namespace bulwark::board;

// Builds from the bottom up: Redis pools, store and queue, then the workers and the listener that
// use them, and sleeps until a signal. Locals are destroyed in reverse order, so users go before
// what they use. The exit code is 0 after help or a normal stop, 2 for bad options and 1 when the
// listener cannot start.
int main(int argc, char** argv) {
    std::string error;
    const auto options = ParseServerOptions(argc, argv, error);
    if (!options) {
        // No error: --help, which asked for the usage alone.
        if (error.empty()) {
            std::fputs(ServerUsage(), stdout);
            return 0;
        }
        std::fprintf(stderr, "bulwark-board: %s\n%s", error.c_str(), ServerUsage());
        return 2;
    }
    // Signals are taken by sigwait below; every thread started after this inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before the first thread: a thread with these signals unblocked could receive one,
    // and its default action would end the process without the orderly stop below.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a socket whose peer has gone then fails with an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    RedisPool storePool(options->store);
    RedisPool queuePool(options->queue);
    BoardStore store(storePool);
    ReplayQueue queue(queuePool);
    Metrics metrics;
    try {
        RedisConnection c(options->queue);
        for (const auto& v : options->api.acceptedVersions) queue.EnsureGroup(c, v);
    } catch (const std::exception& e) {
        // Not fatal: the server answers 503 until Redis is there, and makes the group later.
        std::fprintf(stderr, "bulwark-board: %s\n", e.what());
    }

    std::unique_ptr<VerifierPool> verifiers;
    if (options->workers > 0) {
        const auto make = MakeVerifierFactory(*options);
        if (!make) {
            std::fprintf(stderr, "bulwark-board: no replay verifier is available; scores stay pending\n");
        } else {
            // The workers serve only the first accepted version, so that list must not be empty
            // here.
            verifiers = std::make_unique<VerifierPool>(store, queue, metrics, options->queue,
                                                       options->api.acceptedVersions.front(), options->workers, make);
        }
    }
    BoardApi api(store, queue, metrics, options->api);
    std::unique_ptr<HttpListener> listener;
    // Without serve the process runs only its workers, if it has some, and waits for the signal.
    if (options->serve) {
        try {
            listener = std::make_unique<HttpListener>(api, options->listener);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bulwark-board: cannot listen on %s:%d: %s\n", options->listener.address.c_str(),
                         options->listener.port, e.what());
            // Leaving here destroys the pool, whose destructor stops and joins the workers.
            return 1;
        }
        std::printf("bulwark-board listening on http://%s:%d/\n", options->listener.address.c_str(), listener->Port());
        // Into a pipe or file stdout is fully buffered, and the line would stay unseen while main
        // waits.
        std::fflush(stdout);
    }
    int signal = 0;
    sigwait(&signals, &signal);
    std::fprintf(stderr, "bulwark-board: stopping\n");
    if (listener) listener->Stop();
    if (verifiers) verifiers->Stop();
    return 0;
}
