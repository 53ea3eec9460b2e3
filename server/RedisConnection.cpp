/*
 * Runs commands over one blocking hiredis connection and copies the replies into plain Reply
 * values. Command and Pipeline first reconnect if broken_ is set, then queue with Append and
 * collect with Read, one reply for each command in order. A failed send or read goes through Fail,
 * which sets broken_ and throws, so a connection left out of step is replaced before its next use.
 * broken_ starts out true, so the first command is what connects.
 */
#include "server/RedisConnection.h"

#include <hiredis/hiredis.h>

#include <sys/time.h>

namespace bulwark::board {

namespace {

timeval ToTimeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    // The remainder keeps tv_usec below a million: 1500 ms becomes 1 s and 500000 us.
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

}  // namespace

// Copies arrays recursively, and turns a null pointer or a type not listed here into Nil. The
// lengths are passed along, so strings may contain zero bytes.
Reply ToReply(const redisReply* reply) {
    Reply out;
    if (!reply) return out;
    switch (reply->type) {
    case REDIS_REPLY_STRING:
        out.type = Reply::Type::String;
        out.str.assign(reply->str, reply->len);
        break;
    case REDIS_REPLY_STATUS:
        out.type = Reply::Type::Status;
        out.str.assign(reply->str, reply->len);
        break;
    case REDIS_REPLY_ERROR:
        out.type = Reply::Type::Error;
        out.str.assign(reply->str, reply->len);
        break;
    case REDIS_REPLY_INTEGER:
        out.type = Reply::Type::Integer;
        out.integer = reply->integer;
        break;
    case REDIS_REPLY_ARRAY:
        out.type = Reply::Type::Array;
        out.elements.reserve(reply->elements);
        for (size_t i = 0; i < reply->elements; ++i) out.elements.push_back(ToReply(reply->element[i]));
        break;
    default:
        break;
    }
    return out;
}

bool IsTransient(const Reply& reply) {
    if (!reply.IsError()) return false;
    // The trailing space makes the whole error code match, so BUSYGROUP is not taken for BUSY.
    for (const char* transient : {"LOADING ", "BUSY ", "MASTERDOWN ", "TRYAGAIN "})
        if (reply.str.rfind(transient, 0) == 0) return true;
    return false;
}

RedisConnection::RedisConnection(RedisAddress address, std::chrono::milliseconds timeout)
    : address_(std::move(address)), timeout_(timeout) {}

RedisConnection::~RedisConnection() {
    if (context_) redisFree(context_);
}

void RedisConnection::SetTimeout(std::chrono::milliseconds timeout) {
    timeout_ = timeout;
    // On a broken connection the new value is only stored, and Connect applies it.
    if (context_ && !broken_) redisSetTimeout(context_, ToTimeval(timeout_));
}

void RedisConnection::Connect() {
    if (context_) {
        redisFree(context_);
        context_ = nullptr;
    }
    context_ = redisConnectWithTimeout(address_.host.c_str(), address_.port, ToTimeval(timeout_));
    if (!context_ || context_->err) {
        // errstr lives inside the context, so it is copied before redisFree.
        const std::string why = context_ ? context_->errstr : "out of memory";
        if (context_) redisFree(context_);
        context_ = nullptr;
        throw StoreUnavailable("redis at " + address_.host + ":" + std::to_string(address_.port) + ": " + why);
    }
    redisSetTimeout(context_, ToTimeval(timeout_));
    broken_ = false;
}

void RedisConnection::Fail(const std::string& what) {
    // The context is kept here and freed by the next Connect or the destructor.
    broken_ = true;
    throw StoreUnavailable("redis at " + address_.host + ":" + std::to_string(address_.port) + ": " + what);
}

void RedisConnection::Append(const std::vector<std::string_view>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    argv.reserve(args.size());
    lengths.reserve(args.size());
    for (const auto& a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    // This only fills hiredis's output buffer; the first redisGetReply writes it out, which lets
    // Pipeline send its commands together.
    if (redisAppendCommandArgv(context_, static_cast<int>(args.size()), argv.data(), lengths.data()) != REDIS_OK)
        Fail(context_->errstr);
}

Reply RedisConnection::Read() {
    void* raw = nullptr;
    if (redisGetReply(context_, &raw) != REDIS_OK || !raw) Fail(context_->err ? context_->errstr : "no reply");
    Reply out = ToReply(static_cast<redisReply*>(raw));
    freeReplyObject(raw);
    // Replies still unread in a pipeline make the connection unusable, so it is dropped.
    if (IsTransient(out)) Fail(out.str);
    return out;
}

Reply RedisConnection::Command(const std::vector<std::string_view>& args) {
    if (broken_) Connect();
    Append(args);
    return Read();
}

std::vector<Reply> RedisConnection::Pipeline(const std::vector<std::vector<std::string_view>>& commands) {
    if (broken_) Connect();
    for (const auto& c : commands) Append(c);
    std::vector<Reply> replies;
    replies.reserve(commands.size());
    for (size_t i = 0; i < commands.size(); ++i) replies.push_back(Read());
    return replies;
}

}  // namespace bulwark::board
