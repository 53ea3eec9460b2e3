/*
 * Sends Redis commands from coroutines over one socket and matches replies to callers purely by
 * order. Command and Pipeline format the bytes at once; Send appends them to out_ and queues a
 * Call in calls_, and the two must stay in the same order. Flush writes what has gathered, Read
 * parses replies and completes the front Call, and WatchDeadline limits the silence. Any failure
 * goes through Close, which fails the queued calls and leaves the state Closed, so the next Start
 * reconnects.
 */
#include "server/AsyncRedisConnection.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <hiredis/hiredis.h>

namespace bulwark::board {

// Asio tells the services of an execution_context apart by this object, so it needs exactly one
// definition.
net::execution_context::id RedisService::id;

// Hides the handler's type, which differs by completion token, so that calls of all kinds fit in
// one queue.
struct AsyncRedisConnection::Waiter {
    virtual ~Waiter() = default;
    virtual void Complete(std::exception_ptr error, std::vector<Reply> replies) = 0;
};

namespace {

template <class Handler>
struct WaiterOf final : AsyncRedisConnection::Waiter {
    explicit WaiterOf(Handler h) : handler(std::move(h)) {}
    void Complete(std::exception_ptr error, std::vector<Reply> replies) override {
        // Moved to a local first, since running the handler uses it up: Complete works once per
        // waiter.
        Handler h = std::move(handler);
        std::move(h)(error, std::move(replies));
    }
    Handler handler;
};

// The commands in Redis's wire format, back to back.
std::string Format(const std::vector<std::vector<std::string_view>>& commands) {
    std::string out;
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const auto& args : commands) {
        argv.clear();
        lengths.clear();
        for (const auto& a : args) {
            argv.push_back(a.data());
            // Explicit lengths let arguments hold spaces or zero bytes, and string_views need no
            // terminator. GET with key k becomes 20 bytes.
            lengths.push_back(a.size());
        }
        char* bytes = nullptr;
        const int n = redisFormatCommandArgv(&bytes, static_cast<int>(args.size()), argv.data(), lengths.data());
        if (n < 0 || !bytes) throw std::bad_alloc();
        out.append(bytes, static_cast<std::size_t>(n));
        // hiredis allocated the bytes, so they go back through its own free function.
        redisFreeCommand(bytes);
    }
    return out;
}

}  // namespace

// Opens nothing yet; the first call connects.
AsyncRedisConnection::AsyncRedisConnection(net::any_io_executor executor, RedisAddress address,
                                           std::chrono::milliseconds timeout)
    : executor_(executor),
      address_(std::move(address)),
      timeout_(timeout),
      socket_(executor),
      timer_(executor),
      reader_(redisReaderCreate()),
      buffer_(16 * 1024) {
    if (!reader_) throw std::bad_alloc();
}

AsyncRedisConnection::~AsyncRedisConnection() { redisReaderFree(reader_); }

std::string AsyncRedisConnection::Where() const {
    return "redis at " + address_.host + ":" + std::to_string(address_.port) + ": ";
}

namespace {

net::awaitable<Reply> First(net::awaitable<std::vector<Reply>> replies) {
    auto all = co_await std::move(replies);
    // Command asks for exactly one reply, so front() exists once the await returns without
    // throwing.
    co_return std::move(all.front());
}

}  // namespace

net::awaitable<Reply> AsyncRedisConnection::Command(const std::vector<std::string_view>& args) {
    const std::vector<std::vector<std::string_view>> one{args};
    // Format runs here, before the lazy coroutine starts, so the views in args need not outlive
    // this call.
    return First(Send(Format(one), 1));
}

net::awaitable<std::vector<Reply>> AsyncRedisConnection::Pipeline(
    const std::vector<std::vector<std::string_view>>& commands) {
    return Send(Format(commands), commands.size());
}

net::awaitable<std::vector<Reply>> AsyncRedisConnection::Send(std::string bytes, std::size_t expected) {
    // An empty pipeline must not be queued: its Call would swallow the next caller's reply.
    if (expected == 0) co_return std::vector<Reply>{};
    // Nothing but trivial values near the co_await: GCC 12 moves the temporaries of a
    // co_await expression bytewise, which breaks a short std::string's inner pointer.
    Enqueue(std::move(bytes));
    auto replies = co_await net::async_initiate<decltype(net::use_awaitable),
                                                void(std::exception_ptr, std::vector<Reply>)>(
        [this, expected](auto handler) {
            Call call;
            call.expected = expected;
            call.waiter = std::make_unique<WaiterOf<decltype(handler)>>(std::move(handler));
            Start(std::move(call));
        },
        net::use_awaitable);
    // A Redis that is starting up or busy is away for the moment, like one that is down.
    for (const auto& r : replies)
        if (IsTransient(r)) throw StoreUnavailable(Where() + r.str);
    co_return replies;
}

void AsyncRedisConnection::Enqueue(std::string bytes) { out_ += bytes; }

void AsyncRedisConnection::Start(Call call) {
    // The first call after a pause starts the clock afresh: a watch left from the last
    // one may fire only now, where the io_context was not run meanwhile.
    if (calls_.empty()) deadline_ = std::chrono::steady_clock::now() + timeout_;
    // Queued before Connect, so that a connection failing at once fails this call too.
    calls_.push_back(std::move(call));
    // While Connecting, or with a flush under way, nothing more is needed: the bytes wait in out_
    // and the running step picks them up.
    if (state_ == State::Closed) return Connect();
    if (state_ == State::Open && !flushing_) {
        // After the handlers already due have run, so their commands join this write.
        flushing_ = true;
        net::post(executor_, [this, g = generation_] {
            if (g == generation_) Flush();
        });
    }
}

void AsyncRedisConnection::Connect() {
    state_ = State::Connecting;
    net::ip::tcp::resolver resolver(executor_);
    boost::system::error_code ec;
    const auto endpoints = resolver.resolve(address_.host, std::to_string(address_.port), ec);
    if (ec) return Close(ec.message());
    // Set after the lookup, so the time limit covers the connect alone.
    deadline_ = std::chrono::steady_clock::now() + timeout_;
    WatchDeadline();
    net::async_connect(socket_, endpoints, [this, g = generation_](boost::system::error_code ec, const auto&) {
        if (g != generation_) return;
        if (ec) return Close(ec.message());
        // Small commands go out at once instead of waiting to be merged by TCP; a failure to set
        // this is ignored.
        socket_.set_option(net::ip::tcp::no_delay(true), ec);
        state_ = State::Open;
        flushing_ = true;
        Flush();
    });
}

// Runs with flushing_ set by the caller and repeats after each write until out_ is empty. Commands
// that arrive during a write therefore share the next one.
void AsyncRedisConnection::Flush() {
    if (out_.empty()) {
        flushing_ = false;
        return;
    }
    // The buffer under way must not change until its write completes, so new commands gather in
    // out_ meanwhile.
    writing_.swap(out_);
    out_.clear();
    // One read loop at a time: reading_ stays set while replies are due, so a later write does not
    // start a second.
    if (!reading_) {
        reading_ = true;
        deadline_ = std::chrono::steady_clock::now() + timeout_;
        WatchDeadline();
        Read();
    }
    net::async_write(socket_, net::buffer(writing_), [this, g = generation_](boost::system::error_code ec, std::size_t) {
        if (g != generation_) return;
        if (ec) return Close(ec.message());
        Flush();
    });
}

void AsyncRedisConnection::Read() {
    socket_.async_read_some(net::buffer(buffer_), [this, g = generation_](boost::system::error_code ec, std::size_t n) {
        if (g != generation_) return;
        if (ec) return Close(ec == net::error::eof ? "the connection was closed" : ec.message());
        if (redisReaderFeed(reader_, buffer_.data(), n) != REDIS_OK) return Close("unreadable reply");
        // Any arriving bytes count as life, so a long reply may take more than timeout_ in total.
        deadline_ = std::chrono::steady_clock::now() + timeout_;
        for (;;) {
            void* raw = nullptr;
            if (redisReaderGetReply(reader_, &raw) != REDIS_OK) return Close("unreadable reply");
            // No complete reply yet; the reader keeps the partial bytes for the next feed.
            if (!raw) break;
            Reply reply = ToReply(static_cast<redisReply*>(raw));
            freeReplyObject(raw);
            if (calls_.empty()) return Close("a reply nobody asked for");
            Call& front = calls_.front();
            front.replies.push_back(std::move(reply));
            // A pipeline of three commands passes here twice and completes on the third reply.
            if (front.replies.size() < front.expected) continue;
            // Taken out of the queue before completing, because the resumed caller may push to
            // calls_.
            Call done = std::move(front);
            calls_.pop_front();
            // The caller resumes here and may send more before this loop goes on.
            done.waiter->Complete(nullptr, std::move(done.replies));
            // If the connection was closed during the resume, calls_ and reader_ are no longer the
            // ones this loop was working on.
            if (g != generation_) return;
        }
        // No read is left pending while idle; the next Flush starts one.
        if (calls_.empty()) reading_ = false;
        else Read();
    });
}

// Keeps one timer wait instead of resetting it at each read. With a timeout of 1000 ms, a wait set
// at 0 fires at 1000; if bytes came at 400, the deadline is 1400, so it waits again until then.
void AsyncRedisConnection::WatchDeadline() {
    if (watching_) return;
    watching_ = true;
    timer_.expires_at(deadline_);
    timer_.async_wait([this, g = generation_](boost::system::error_code) {
        if (g != generation_) return;
        watching_ = false;
        if (state_ == State::Connecting || !calls_.empty()) {
            if (std::chrono::steady_clock::now() >= deadline_)
                return Close(state_ == State::Connecting ? "no connection in time" : "no reply in time");
            WatchDeadline();
        }
    });
}

void AsyncRedisConnection::Close(const std::string& why) {
    // Raised first, so handlers still pending from this connection return without touching the new
    // state.
    ++generation_;
    state_ = State::Closed;
    boost::system::error_code ec;
    socket_.close(ec);
    timer_.cancel();
    // Unsent commands are dropped along with their calls; kept, they would draw replies nobody
    // waits for on the next connection.
    out_.clear();
    writing_.clear();
    flushing_ = reading_ = watching_ = false;
    redisReaderFree(reader_);
    // A fresh reader, since the old one may hold half a reply.
    reader_ = redisReaderCreate();
    if (!reader_) throw std::bad_alloc();
    // Posted: this may run inside a call's own start, which must not complete it.
    const auto error = std::make_exception_ptr(StoreUnavailable(Where() + why));
    // Each posted handler owns its waiter and does not use this connection.
    for (auto& call : calls_)
        net::post(executor_, [w = std::move(call.waiter), error]() mutable { w->Complete(error, {}); });
    calls_.clear();
}

// The executor matters only when the connection is made; later calls for the same host and port
// get the existing one. The reference stays valid until shutdown.
AsyncRedisConnection& RedisService::Connection(const net::any_io_executor& executor, const RedisAddress& address) {
    auto& slot = connections_[{address.host, address.port}];
    if (!slot) slot = std::make_unique<AsyncRedisConnection>(executor, address);
    return *slot;
}

// One context per thread, made on first use, so RunHere callers on different threads share no
// connection.
net::io_context& ThisThreadContext() {
    thread_local net::io_context io(1);
    return io;
}

}  // namespace bulwark::board
