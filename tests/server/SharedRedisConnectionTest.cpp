// One Redis connection under many request threads at once: each caller gets its own
// replies, also when replies span several reads, and a Redis that goes away (killed,
// or alive but silent) fails the calls in flight instead of hanging them, after which
// the connection carries on by itself.
#include "ServerProcess.h"
#include "server/SharedRedisConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace bulwark::board::test {
namespace {

TEST(SharedRedisConnectionTest, ConcurrentCallersEachGetTheirOwnReplies) {
    TempDir dir;
    RedisProcess redis(dir.Path() / "redis");
    SharedRedisConnection c(redis.Address());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const std::string key = "k" + std::to_string(t);
                // Every 50th value is larger than one read, so replies arrive in pieces.
                const std::string value = std::to_string(t) + ":" + std::to_string(i) +
                                          std::string(i % 50 == 0 ? 100000 : 10, 'v');
                if (c.Command({"ECHO", value}).str != value) ++wrong;
                const auto r = c.Pipeline({{"SET", key, value}, {"GET", key}, {"STRLEN", key}});
                if (r.size() != 3 || r[0].str != "OK" || r[1].str != value ||
                    r[2].integer != static_cast<long long>(value.size()))
                    ++wrong;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
    // Errors are replies to their caller, not failures of the connection.
    EXPECT_TRUE(c.Command({"NOSUCHCOMMAND"}).IsError());
    EXPECT_EQ(c.Command({"PING"}).str, "PONG");
}

TEST(SharedRedisConnectionTest, RedisGoneFailsTheCallsInFlightAndTheConnectionComesBack) {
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
        SharedRedisConnection c(redis.Address(), std::chrono::milliseconds(300));
        ASSERT_EQ(c.Command({"SET", "a", "1"}).str, "OK");
        k.leave(redis);
        std::atomic<int> failed{0};
        std::vector<std::thread> callers;
        for (int t = 0; t < 8; ++t) {
            callers.emplace_back([&] {
                try {
                    c.Command({"INCR", "a"});
                } catch (const StoreUnavailable&) {
                    ++failed;
                }
            });
        }
        for (auto& t : callers) t.join();
        EXPECT_EQ(failed, 8);
        k.back(redis);
        EXPECT_TRUE(WaitFor([&] {
            try {
                return c.Command({"PING"}).str == "PONG";
            } catch (const StoreUnavailable&) {
                return false;
            }
        }));
        EXPECT_EQ(c.Command({"EXISTS", "a"}).integer, 1);
    }
}

}  // namespace
}  // namespace bulwark::board::test
