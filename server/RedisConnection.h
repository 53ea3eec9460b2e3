// One connection to a Redis server (or to a proxy that speaks its protocol) through
// hiredis. Not shared between threads; requests share a RedisPool's connections instead.
//
// A command that cannot reach the server throws StoreUnavailable and marks the
// connection broken; the next command reconnects first, so the caller answers 503 while
// Redis is away and carries on when it returns. A Redis that is still loading its data
// counts as away. Other error replies (a script error, a wrong type) are returned as
// replies, not thrown.
#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;
struct redisReply;

namespace bulwark::board {

struct StoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A reply copied out of hiredis: a tree of strings, integers and arrays.
struct Reply {
    enum class Type { Nil, String, Integer, Array, Status, Error };
    Type type = Type::Nil;
    std::string str;
    long long integer = 0;
    std::vector<Reply> elements;

    bool IsNil() const { return type == Type::Nil; }
    bool IsError() const { return type == Type::Error; }
};

struct RedisAddress {
    std::string host = "127.0.0.1";
    int port = 6379;
};

class RedisConnection {
public:
    explicit RedisConnection(RedisAddress address,
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    Reply Command(const std::vector<std::string_view>& args);
    // Sends every command before reading any reply: one round trip for the batch.
    std::vector<Reply> Pipeline(const std::vector<std::vector<std::string_view>>& commands);

    // Blocking reads (XREADGROUP BLOCK) wait longer than ordinary commands.
    void SetTimeout(std::chrono::milliseconds timeout);
    bool Broken() const { return broken_; }

private:
    void Connect();
    void Fail(const std::string& what);
    void Append(const std::vector<std::string_view>& args);
    Reply Read();

    RedisAddress address_;
    std::chrono::milliseconds timeout_;
    redisContext* context_ = nullptr;
    bool broken_ = true;
};

// Copies a hiredis reply tree into a Reply.
Reply ToReply(const redisReply* reply);
// A server that is starting up or busy is away for the moment, like one that is down.
bool IsTransient(const Reply& reply);

}  // namespace bulwark::board
