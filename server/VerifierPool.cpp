/*
 * Runs worker threads that each loop over the same steps: take a job, verify it, settle it in the
 * store, mark it done. Each worker has its own verifier and queue connection, while the store,
 * queue and metrics are shared by reference and must outlive the pool. Stopping is cooperative,
 * through one atomic flag.
 */
#include "server/VerifierPool.h"

#include "server/Token.h"

#include <cstdio>

namespace bulwark::board {

VerifierPool::VerifierPool(BoardStore& store, ReplayQueue& queue, Metrics& metrics, RedisAddress queueAddress,
                           std::string version, int workers, Factory make, std::string name)
    : store_(store),
      queue_(queue),
      metrics_(metrics),
      queueAddress_(std::move(queueAddress)),
      version_(std::move(version)),
      make_(std::move(make)),
      // Consumers are named per process too, so two processes never share a name.
      name_(std::move(name) + "-" + RandomHex(4)) {
    // Started in the body, once all members are initialised, because Run reads them at once.
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this, i] { Run(i); });
}

VerifierPool::~VerifierPool() { Stop(); }

void VerifierPool::Stop() {
    // The flag is looked at only between rounds, so the joins wait for a job in progress or a
    // blocking read to end. A second call, such as the destructor's, finds nothing joinable.
    running_ = false;
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

void VerifierPool::Run(int index) {
    const std::string consumer = name_ + "-" + std::to_string(index);
    const auto verifier = make_();
    // Blocking reads wait up to `block`; the connection's own timeout must outlast them.
    constexpr std::chrono::milliseconds block{500};
    RedisConnection c(queueAddress_, std::chrono::milliseconds(2000));
    while (running_) {
        try {
            const auto job = queue_.Next(c, version_, consumer, block);
            if (!job) continue;
            Verdict verdict;
            try {
                verdict = verifier->Verify(*job);
            } catch (const std::exception& e) {
                // A throwing verifier counts as a rejection, so the job is settled and not tried
                // again forever.
                verdict = {false, std::string("the verifier failed: ") + e.what()};
            }
            if (!verdict.verified)
                std::fprintf(stderr, "bulwark-board: rejected %s on %s (player %s, score %lld): %s\n", job->key.c_str(),
                             job->board.c_str(), job->player.c_str(), static_cast<long long>(job->score),
                             verdict.reason.c_str());
            if (RunHere(store_.Settle(job->board, job->player, job->key, job->day, verdict.verified, verdict.reason)))
                metrics_.CountVerification(verdict.verified);
            // Skipped when Settle throws, which leaves the job in the queue.
            queue_.Done(c, *job);
        } catch (const StoreUnavailable&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bulwark-board: verifier worker: %s\n", e.what());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
}

}  // namespace bulwark::board
