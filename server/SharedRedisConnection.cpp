/*
 * Lets many threads share one Redis connection, with one of the waiting threads reading for all of
 * them. Pipeline formats its commands, Send queues the call in calls_ and writes the bytes, and
 * Wait returns once the replies are in. Redis answers in order, so replies go to the front call
 * until it has its expected number. send_ keeps writes whole and mutex_ guards calls_ and
 * reading_; where both are held, send_ is taken first. When the connection is lost, Close fails
 * the queued calls and the next Send connects anew.
 */
#include "server/SharedRedisConnection.h"

#include <hiredis/hiredis.h>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>

namespace bulwark::board {

// Lives on the stack of Pipeline while calls_ points to it, so Wait returns only after the call
// has left that queue.
struct SharedRedisConnection::Call {
    std::size_t expected = 0;
    std::vector<Reply> replies;
    std::string error;  // set when the connection ended before every reply came
    bool done = false;
    std::condition_variable ready;  // done, or the reading is this call's to take up
};

namespace {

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
            lengths.push_back(a.size());
        }
        char* bytes = nullptr;
        const int n = redisFormatCommandArgv(&bytes, static_cast<int>(args.size()), argv.data(), lengths.data());
        if (n < 0 || !bytes) throw std::bad_alloc();
        out.append(bytes, static_cast<std::size_t>(n));
        redisFreeCommand(bytes);
    }
    return out;
}

}  // namespace

SharedRedisConnection::SharedRedisConnection(RedisAddress address, std::chrono::milliseconds timeout)
    : address_(std::move(address)), timeout_(timeout) {}

SharedRedisConnection::~SharedRedisConnection() {
    if (context_) redisFree(context_);
}

void SharedRedisConnection::Throw(const std::string& what) const {
    throw StoreUnavailable("redis at " + address_.host + ":" + std::to_string(address_.port) + ": " + what);
}

void SharedRedisConnection::Send(Call& call, const std::string& bytes) {
    // Held until the last byte is out, so calls_ has the order of the commands on the wire and two
    // batches never mix.
    std::lock_guard send(send_);
    if (broken_) Throw("the connection was lost");
    if (!context_) {
        redisContext* c = redisConnectWithTimeout(address_.host.c_str(), address_.port, ToTimeval(timeout_));
        if (!c || c->err) {
            const std::string why = c ? c->errstr : "out of memory";
            if (c) redisFree(c);
            Throw(why);
        }
        redisSetTimeout(c, ToTimeval(timeout_));
        std::lock_guard lock(mutex_);
        context_ = c;
    }
    {
        std::lock_guard lock(mutex_);
        // Queued before the first byte goes out, since another thread may already be reading and
        // could receive the reply at once.
        calls_.push_back(&call);
    }
    for (std::size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
        const ssize_t n = ::send(context_->fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Part of a command may have gone out; the reader ends the connection and
            // fails every call on it, this one too.
            broken_ = true;
            shutdown(context_->fd, SHUT_RDWR);
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

void SharedRedisConnection::Read(std::vector<Reply>& replies, std::string& lost) {
    redisContext* c = context_;  // only the reader frees it, and that is us
    char buffer[16 * 1024];
    ssize_t n = 0;
    do n = recv(c->fd, buffer, sizeof buffer, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        lost = n == 0                                   ? "the connection was closed"
               : errno == EAGAIN || errno == EWOULDBLOCK ? "no reply in time"
                                                         : std::strerror(errno);
        return;
    }
    if (redisReaderFeed(c->reader, buffer, static_cast<size_t>(n)) != REDIS_OK) {
        lost = "unreadable reply";
        return;
    }
    for (;;) {
        void* raw = nullptr;
        if (redisReaderGetReply(c->reader, &raw) != REDIS_OK) {
            lost = "unreadable reply";
            return;
        }
        // No complete reply is left; a partial one stays in the reader until more bytes are fed.
        if (!raw) return;
        replies.push_back(ToReply(static_cast<redisReply*>(raw)));
        freeReplyObject(raw);
    }
}

// Called by the reader without mutex_ held, as it takes both locks itself. reading_ stays true
// until the end, so no other thread reads from the context being freed.
void SharedRedisConnection::Close(const std::string& lost) {
    std::lock_guard send(send_);
    std::lock_guard lock(mutex_);
    for (Call* call : calls_) {
        call->error = lost;
        call->done = true;
        call->ready.notify_one();
    }
    calls_.clear();
    redisFree(context_);
    context_ = nullptr;
    broken_ = false;
    reading_ = false;
}

void SharedRedisConnection::Wait(Call& call) {
    std::unique_lock lock(mutex_);
    std::vector<Reply> replies;
    while (!call.done) {
        if (reading_) {
            call.ready.wait(lock);
            continue;
        }
        reading_ = true;
        lock.unlock();
        replies.clear();
        std::string lost;
        Read(replies, lost);
        lock.lock();
        for (auto& r : replies) {
            if (calls_.empty()) {
                lost = "a reply nobody asked for";
                break;
            }
            // With A expecting two replies and B one, three replies read together complete A with
            // the first two and B with the third.
            Call& front = *calls_.front();
            front.replies.push_back(std::move(r));
            if (front.replies.size() == front.expected) {
                calls_.pop_front();
                // Set and signalled under mutex_, because the waiting thread may destroy its Call
                // as soon as it sees done.
                front.done = true;
                front.ready.notify_one();
            }
        }
        if (!lost.empty()) {
            lock.unlock();
            Close(lost);
            lock.lock();
            continue;
        }
        // This thread's own call may be done while others still sleep, and without a wake-up none
        // of them would start reading.
        reading_ = false;
        // Someone still waits: the reading is theirs now.
        if (!calls_.empty()) calls_.front()->ready.notify_one();
    }
    if (!call.error.empty()) {
        lock.unlock();
        Throw(call.error);
    }
}

Reply SharedRedisConnection::Command(const std::vector<std::string_view>& args) {
    return std::move(Pipeline({args}).front());
}

std::vector<Reply> SharedRedisConnection::Pipeline(const std::vector<std::vector<std::string_view>>& commands) {
    Call call;
    call.expected = commands.size();
    // A call is completed by the reply that reaches its expected count, which a count of zero
    // would never see.
    if (call.expected == 0) return {};
    Send(call, Format(commands));
    Wait(call);
    // A Redis that is starting up or busy is away for the moment, like one that is down.
    for (const auto& r : call.replies)
        if (IsTransient(r)) Throw(r.str);
    return std::move(call.replies);
}

}  // namespace bulwark::board
