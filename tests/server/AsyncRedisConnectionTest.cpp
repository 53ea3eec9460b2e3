// One Redis connection under many coroutines at once: each caller gets its own replies,
// also when its commands share a write with others' and replies span several reads,
// and a Redis that goes away (killed, or alive but silent) fails the calls in flight
// instead of hanging them, after which the connection carries on by itself.
#include "ServerProcess.h"
#include "server/AsyncRedisConnection.h"
#include "server/RedisPool.h"

#include <gtest/gtest.h>

#include <boost/asio/detached.hpp>

#include <thread>

namespace bulwark::board::test {
namespace {

TEST(AsyncRedisConnectionTest, ConcurrentCallersEachGetTheirOwnReplies) {
    TempDir dir;
    RedisProcess redis(dir.Path() / "redis");
    net::io_context io(1);
    AsyncRedisConnection c(io.get_executor(), redis.Address());
    int wrong = 0;
    int finished = 0;
    for (int t = 0; t < 16; ++t) {
        net::co_spawn(
            io,
            [&, t]() -> net::awaitable<void> {
                for (int i = 0; i < 300; ++i) {
                    const std::string key = "k" + std::to_string(t);
                    // Every 50th value is larger than one read, so replies arrive in pieces.
                    const std::string value = std::to_string(t) + ":" + std::to_string(i) +
                                              std::string(i % 50 == 0 ? 100000 : 10, 'v');
                    if ((co_await c.Command("ECHO", value)).str != value) ++wrong;
                    const std::vector<std::vector<std::string_view>> commands{
                        {"SET", key, value}, {"GET", key}, {"STRLEN", key}};
                    const auto r = co_await c.Pipeline(commands);
                    if (r.size() != 3 || r[0].str != "OK" || r[1].str != value ||
                        r[2].integer != static_cast<long long>(value.size()))
                        ++wrong;
                }
                ++finished;
            },
            net::detached);
    }
    io.run();
    EXPECT_EQ(finished, 16);
    EXPECT_EQ(wrong, 0);
    // Errors are replies to their caller, not failures of the connection.
    EXPECT_TRUE(RunOn(io, c.Command("NOSUCHCOMMAND")).IsError());
    EXPECT_EQ(RunOn(io, c.Command("PING")).str, "PONG");
}

TEST(AsyncRedisConnectionTest, RedisGoneFailsTheCallsInFlightAndTheConnectionComesBack) {
    struct Case {
        const char* how;
        void (*leave)(RedisProcess&);
        void (*back)(RedisProcess&);
    };
    const Case cases[] = {
        {"silent", [](RedisProcess& r) { r.Pause(); }, [](RedisProcess& r) { r.Resume(); }},
        {"killed", [](RedisProcess& r) { r.Kill(); }, [](RedisProcess& r) { r.Start(); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.how);
        TempDir dir;
        RedisProcess redis(dir.Path() / "redis");
        net::io_context io(1);
        AsyncRedisConnection c(io.get_executor(), redis.Address(), std::chrono::milliseconds(300));
        ASSERT_EQ(RunOn(io, c.Command("SET", "a", "1")).str, "OK");
        k.leave(redis);
        int failed = 0;
        for (int t = 0; t < 8; ++t) {
            net::co_spawn(
                io,
                [&]() -> net::awaitable<void> {
                    try {
                        co_await c.Command("INCR", "a");
                    } catch (const StoreUnavailable&) {
                        ++failed;
                    }
                },
                net::detached);
        }
        io.restart();
        io.run();
        EXPECT_EQ(failed, 8);
        k.back(redis);
        EXPECT_TRUE(WaitFor([&] {
            try {
                return RunOn(io, c.Command("PING")).str == "PONG";
            } catch (const StoreUnavailable&) {
                return false;
            }
        }));
        EXPECT_EQ(RunOn(io, c.Command("EXISTS", "a")).integer, 1);
    }
}

// A verifier's thread runs its io_context only while it waits for a command; a timer set
// by the last command then fires late, when the next one is already waiting.
TEST(AsyncRedisConnectionTest, AConnectionLeftIdleLongerThanItsTimeoutAnswersTheNextCall) {
    TempDir dir;
    RedisProcess redis(dir.Path() / "redis");
    RedisPool pool(redis.Address());
    auto ping = [&]() -> net::awaitable<std::string> {
        auto& c = *co_await pool.Take();
        co_return (co_await c.Command("PING")).str;
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(RunHere(ping()), "PONG");
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    }
}

}  // namespace
}  // namespace bulwark::board::test
