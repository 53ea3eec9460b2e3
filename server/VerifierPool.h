// Verifier workers: threads that take replays of one game version from the queue,
// check each with a ReplayVerifier and settle the submission (verified enters the
// board, rejected is logged with its reason). A job leaves the queue only after its
// verdict is stored, so a worker killed mid-job loses nothing: another claims it.
// While Redis is away a worker waits and tries again.
#pragma once

#include "server/BoardStore.h"
#include "server/Metrics.h"
#include "server/ReplayQueue.h"
#include "server/ReplayVerifier.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bulwark::board {

class VerifierPool {
public:
    // One verifier per worker, made by `make` on the worker's own thread.
    using Factory = std::function<std::unique_ptr<ReplayVerifier>()>;

    VerifierPool(BoardStore& store, ReplayQueue& queue, Metrics& metrics, RedisAddress queueAddress,
                 std::string version, int workers, Factory make, std::string name = "worker");
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    void Stop();

private:
    void Run(int index);

    BoardStore& store_;
    ReplayQueue& queue_;
    Metrics& metrics_;
    RedisAddress queueAddress_;
    std::string version_;
    Factory make_;
    std::string name_;
    std::atomic<bool> running_{true};
    std::vector<std::thread> threads_;
};

}  // namespace bulwark::board
