// One connection to Redis (or its proxy) for the coroutines of one io_context, which a
// single thread runs, so nothing here locks. Every command asked for while a write is
// due goes out in that one write, and the replies come back in order, each resuming the
// coroutine that asked: no thread waits on Redis, and Redis takes the commands of all
// the requests in flight in batches.
//
// Failures are as with RedisConnection: an unreachable Redis, or one silent for the
// timeout while replies are due, fails every call in flight with StoreUnavailable, and
// the next call connects again. Blocking commands (XREADGROUP BLOCK) would hold up every
// caller and do not belong here.
#pragma once

#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange and does not include it

#include "server/RedisConnection.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <deque>
#include <map>
#include <optional>

struct redisReader;

namespace bulwark::board {

namespace net = boost::asio;

class AsyncRedisConnection {
public:
    AsyncRedisConnection(net::any_io_executor executor, RedisAddress address,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
    ~AsyncRedisConnection();
    AsyncRedisConnection(const AsyncRedisConnection&) = delete;
    AsyncRedisConnection& operator=(const AsyncRedisConnection&) = delete;

    // The commands are copied out before these return, so the arguments may be
    // temporaries. Call and await on the connection's own io_context only. (No braced
    // lists inside a co_await: GCC 12 cannot compile them there.)
    template <class... Args>
    net::awaitable<Reply> Command(const Args&... args) {
        return Command(std::vector<std::string_view>{std::string_view(args)...});
    }
    net::awaitable<Reply> Command(const std::vector<std::string_view>& args);
    net::awaitable<std::vector<Reply>> Pipeline(const std::vector<std::vector<std::string_view>>& commands);

    struct Waiter;  // a suspended caller, whatever its completion handler's type

private:
    struct Call {
        std::size_t expected = 0;
        std::vector<Reply> replies;
        std::unique_ptr<Waiter> waiter;
    };
    net::awaitable<std::vector<Reply>> Send(std::string bytes, std::size_t count);
    // The bytes of a call go out before its reply is awaited; nothing runs between.
    void Enqueue(std::string bytes);
    void Start(Call call);
    void Connect();
    void Flush();
    void Read();
    void WatchDeadline();
    void Close(const std::string& why);
    std::string Where() const;

    net::any_io_executor executor_;
    RedisAddress address_;
    std::chrono::milliseconds timeout_;
    net::ip::tcp::socket socket_;
    net::steady_timer timer_;
    std::chrono::steady_clock::time_point deadline_;
    redisReader* reader_ = nullptr;

    enum class State { Closed, Connecting, Open } state_ = State::Closed;
    // Handlers of a connection that has since closed see a newer generation and stop.
    unsigned generation_ = 0;
    std::string out_;      // commands not yet written
    std::string writing_;  // the write under way
    bool flushing_ = false;
    bool reading_ = false;
    bool watching_ = false;
    std::deque<Call> calls_;  // written or due to be, waiting for replies, in order
    std::vector<char> buffer_;
};

// The connections of one io_context, one per Redis address, made when first asked for
// and closed with the io_context.
class RedisService : public net::execution_context::service {
public:
    static net::execution_context::id id;
    explicit RedisService(net::execution_context& context) : service(context) {}
    AsyncRedisConnection& Connection(const net::any_io_executor& executor, const RedisAddress& address);

private:
    void shutdown() override { connections_.clear(); }
    std::map<std::pair<std::string, int>, std::unique_ptr<AsyncRedisConnection>> connections_;
};

// Runs a coroutine to its end on `io`, from a thread that is not running it, and
// returns its result.
template <class T>
T RunOn(net::io_context& io, net::awaitable<T> work) {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    net::co_spawn(io, std::move(work), [&](std::exception_ptr e, T value) {
        error = e;
        if (!e) result = std::move(value);
        done = true;
    });
    io.restart();
    while (!done) io.run_one();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

net::io_context& ThisThreadContext();

// RunOn this thread's own io_context: for the threads that run none of their own (the
// verifiers, the fuzz target, tests).
template <class T>
T RunHere(net::awaitable<T> work) {
    return RunOn(ThisThreadContext(), std::move(work));
}

}  // namespace bulwark::board
