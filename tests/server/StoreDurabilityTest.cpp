// Redis killed (SIGKILL) in the middle of submissions: the server answers 503 while it
// is away and goes on when it is back, and every score it acknowledged is still there.
#include "BoardStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace bulwark::board::test {
namespace {

// Four clients submit without pause while Redis is killed and restarted, and note each key the
// server said it took. Only those keys are checked afterwards: a submission that got 503 or no
// answer may or may not have been stored.
TEST(StoreDurabilityTest, AcknowledgedScoresSurviveRedisKilledAndRestarted) {
    TempDir dir;
    RedisProcess redis(dir.Path() / "redis");
    BoardStack s(redis.Address());
    std::vector<BoardStack::Player> players;
    for (int i = 0; i < 4; ++i) players.push_back(s.NewPlayer("P" + std::to_string(i)));

    std::atomic<bool> running{true};
    std::atomic<int> unavailable{0};
    std::mutex mutex;
    // Every client counts its keys from k0, so a key identifies a submission only together with
    // the client's number.
    std::set<std::pair<int, std::string>> acknowledged;
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", s.listener.Port());
            client.set_read_timeout(5);
            for (int n = 0; running; ++n) {
                const std::string key = "k" + std::to_string(n);
                const nlohmann::json body = {{"score", n}, {"version", kVersion}, {"key", key}, {"replay", ReplayOf(n)}};
                const auto a = Call(client, "POST", "/v1/boards/main/scores", body.dump(), players[c].token);
                if (a.status == 202 || a.status == 200) {
                    std::lock_guard lock(mutex);
                    acknowledged.insert({c, key});
                } else if (a.status == 503) {
                    ++unavailable;
                } else if (a.status != 0) {
                    // Status 0 is left out as it means no answer at all; any other status is a
                    // failure even during the outage.
                    ADD_FAILURE() << a.status << " " << a.text;
                }
            }
        });
    }
    const auto count = [&] {
        std::lock_guard lock(mutex);
        return acknowledged.size();
    };
    ASSERT_TRUE(WaitFor([&] { return count() > 200; }));
    redis.Kill();
    // Keeps Redis down until a client has really met a 503, so the restart cannot come too early
    // to test anything.
    ASSERT_TRUE(WaitFor([&] { return unavailable > 0; }));
    EXPECT_EQ(Call(s.client, "GET", "/healthz").status, 503);
    redis.Start();
    // Counted after Redis answers again, so the 200 more must come from submissions completed
    // since then.
    const std::size_t before = count();
    ASSERT_TRUE(WaitFor([&] { return count() > before + 200; })) << "submissions did not resume";
    running = false;
    // Once the clients have ended, acknowledged can be read below without the mutex.
    for (auto& t : clients) t.join();

    std::size_t missing = 0;
    for (const auto& [c, key] : acknowledged)
        missing += Call(s.client, "GET", "/v1/boards/main/scores/" + key, "", players[c].token).status != 200;
    EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged";
    // The queue kept them too: one entry per acknowledged submission at least.
    EXPECT_GE(RunHere(s.queue.DepthOf(kVersion)).entries, static_cast<long long>(acknowledged.size()));
}

}  // namespace
}  // namespace bulwark::board::test
