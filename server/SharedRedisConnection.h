// One connection to Redis (or its proxy) shared by every request thread. A caller's
// commands go out at once and its replies come back in order; whichever waiting caller
// finds nobody reading reads for all, hands the others their replies and passes the
// reading on, so no extra thread sits between a request and Redis. Commands of many
// requests thus travel together: Redis reads and answers them in batches instead of
// one system call each way per command, which is what a loaded Redis spends its time on.
//
// Failures are as with RedisConnection: an unreachable Redis, or one silent for the
// timeout while replies are due, throws StoreUnavailable for every command in flight,
// and the next command connects again. Blocking commands (XREADGROUP BLOCK) would
// stall every caller and do not belong here.
#pragma once

#include "server/RedisConnection.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace bulwark::board {

class SharedRedisConnection {
public:
    explicit SharedRedisConnection(RedisAddress address,
                                   std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
    ~SharedRedisConnection();
    SharedRedisConnection(const SharedRedisConnection&) = delete;
    SharedRedisConnection& operator=(const SharedRedisConnection&) = delete;

    // Safe from any number of threads at once.
    Reply Command(const std::vector<std::string_view>& args);
    // The commands go out back to back, one round trip for the batch.
    std::vector<Reply> Pipeline(const std::vector<std::vector<std::string_view>>& commands);

private:
    struct Call;
    void Send(Call& call, const std::string& bytes);
    void Wait(Call& call);
    // One read's worth of replies; empty `lost` unless the connection ended.
    void Read(std::vector<Reply>& replies, std::string& lost);
    void Close(const std::string& lost);
    [[noreturn]] void Throw(const std::string& what) const;

    RedisAddress address_;
    std::chrono::milliseconds timeout_;

    // Held while writing, so calls queue in the order their bytes go out, and while the
    // connection is made or closed. Taken before mutex_ where both are held.
    std::mutex send_;
    redisContext* context_ = nullptr;  // made by a sender, freed by the reader that saw it end
    bool broken_ = false;              // a write failed; the reader closes it

    std::mutex mutex_;         // guards calls_, reading_ and each call's state
    std::deque<Call*> calls_;  // sent, waiting for replies, in send order
    bool reading_ = false;
};

}  // namespace bulwark::board
