// The deployed shape on loopback: HAProxy in front of two bulwark-board processes,
// the store as three Redis shards behind nutcracker (boards as the unit of sharding),
// the replay queue on its own Redis.
#include "BoardStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace bulwark::board::test {
namespace {

// Brings the layers up from the bottom, each answering before the one above it starts: shards and
// queue, nutcracker, both servers, then HAProxy. A test talks to frontPort like a real client, and
// goes to the shards or the queue directly to see where data ended up.
struct Topology {
    Topology() {
        for (int i = 0; i < 3; ++i) shards.push_back(std::make_unique<RedisProcess>(dir.Path() / ("shard" + std::to_string(i))));
        queue = std::make_unique<RedisProcess>(dir.Path() / "queue");

        proxyPort = FreePort();
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before nutcracker reads it. With hash_tag "{}" only the text between the
        // braces is hashed: "pending:{main}:" plus any player id goes where "main" goes. With
        // auto_eject_hosts off, a shard that fails keeps its place, so its boards do not move to
        // others.
        std::ofstream(dir.Path() / "nutcracker.yml") << "board:\n"
            << "  listen: 127.0.0.1:" << proxyPort << "\n"
            << "  hash: fnv1a_64\n  hash_tag: \"{}\"\n  distribution: ketama\n  redis: true\n"
            << "  auto_eject_hosts: false\n  timeout: 2000\n  preconnect: true\n  servers:\n"
            << "   - 127.0.0.1:" << shards[0]->Port() << ":1 shard0\n"
            << "   - 127.0.0.1:" << shards[1]->Port() << ":1 shard1\n"
            << "   - 127.0.0.1:" << shards[2]->Port() << ":1 shard2\n";
        proxy.Start({"nutcracker", "-c", (dir.Path() / "nutcracker.yml").string(), "-a", "127.0.0.1", "-s",
                     std::to_string(FreePort()), "-o", (dir.Path() / "nutcracker.log").string()},
                    dir.Path() / "nutcracker.out");
        EXPECT_TRUE(WaitFor([&] {
            try {
                return RedisConnection({"127.0.0.1", proxyPort}).Command({"PING"}).str == "PONG";
            } catch (const StoreUnavailable&) {
                return false;
            }
        })) << "nutcracker did not start";

        for (int i = 0; i < 2; ++i) StartServer(i);

        frontPort = FreePort();
        // Needs frontPort and both server ports, so it comes after they are chosen.
        WriteHaproxyConfig();
        // -db keeps HAProxy in the foreground, so the process started here is the one that Kill
        // later ends.
        front.Start({"haproxy", "-db", "-f", (dir.Path() / "haproxy.cfg").string()}, dir.Path() / "haproxy.log");
        httplib::Client c("127.0.0.1", frontPort);
        EXPECT_TRUE(WaitFor([&] { return Call(c, "GET", "/healthz").status == 200; })) << "haproxy did not start";
    }

    void StartServer(int i) {
        // A port is picked the first time and kept. StartServer(0) after a kill finds two ports in
        // the list and reuses the first, which the HAProxy configuration still names. The first
        // starts must go in order, 0 and then 1, as each adds one entry.
        if (serverPorts.size() <= static_cast<std::size_t>(i)) serverPorts.push_back(FreePort());
        // The limits are set very high because all the load comes from one address and a few
        // players; a 429 would fail the tests for the wrong reason.
        servers[i].Start({BULWARK_BOARD_EXE, "--port", std::to_string(serverPorts[i]), "--redis",
                          "127.0.0.1:" + std::to_string(proxyPort), "--queue",
                          "127.0.0.1:" + std::to_string(queue->Port()), "--trust-forwarded", "--address-rate",
                          "1000000", "--address-burst", "1000000", "--player-rate", "100000"},
                         dir.Path() / ("server" + std::to_string(i) + ".log"));
        httplib::Client c("127.0.0.1", serverPorts[i]);
        EXPECT_TRUE(WaitFor([&] { return Call(c, "GET", "/healthz").status == 200; })) << "server " << i;
    }

    void WriteHaproxyConfig() {
        // Closed on return, so the file is complete when HAProxy starts.
        std::ofstream cfg(dir.Path() / "haproxy.cfg");
        cfg << "global\n  maxconn 2000\n"
            << "defaults\n  mode http\n  timeout connect 1s\n  timeout client 10s\n  timeout server 10s\n"
            << "  timeout http-request 5s\n  retries 2\n  option redispatch\n"
            << "frontend board\n  bind 127.0.0.1:" << frontPort << "\n  option forwardfor\n  default_backend servers\n"
            << "backend servers\n  balance roundrobin\n  option httpchk GET /healthz\n";
        // A server is taken out after two failed checks 200 ms apart, so for a moment after a kill
        // HAProxy still sends it requests. Clients can see errors in that time and have to retry.
        for (std::size_t i = 0; i < serverPorts.size(); ++i)
            cfg << "  server s" << i << " 127.0.0.1:" << serverPorts[i] << " check inter 200ms fall 2 rise 2\n";
    }

    // Which shards hold keys matching `pattern`.
    std::vector<int> ShardsHolding(const std::string& pattern) {
        std::vector<int> out;
        // Asks each shard itself, since nutcracker does not pass KEYS on.
        for (int i = 0; i < 3; ++i)
            if (!shards[i]->Command({"KEYS", pattern}).elements.empty()) out.push_back(i);
        return out;
    }

    // Members are destroyed in reverse order, so HAProxy stops first, then the servers, nutcracker
    // and the Redis processes, and the folder is removed last, when nothing writes to it any more.
    TempDir dir;
    std::vector<std::unique_ptr<RedisProcess>> shards;
    std::unique_ptr<RedisProcess> queue;
    int proxyPort = 0;
    ChildProcess proxy;
    std::vector<int> serverPorts;
    ChildProcess servers[2];
    int frontPort = 0;
    ChildProcess front;
};

BoardStack::Player NewPlayer(httplib::Client& c, const std::string& name) {
    const auto a = Call(c, "POST", "/v1/players", nlohmann::json{{"name", name}}.dump());
    EXPECT_EQ(a.status, 201) << a.text;
    return {a.body.value("id", ""), a.body.value("token", "")};
}

std::string SubmitBody(long long score, const std::string& key) {
    return nlohmann::json{{"score", score}, {"version", kVersion}, {"key", key}, {"replay", ReplayOf(score)}}.dump();
}

TEST(TopologyTest, BoardsSpreadOverShardsAndEachStaysOnOne) {
    Topology t;
    httplib::Client c("127.0.0.1", t.frontPort);
    const auto ann = NewPlayer(c, "Ann");
    for (int b = 0; b < 12; ++b) {
        const std::string board = "b" + std::to_string(b);
        const auto a = Call(c, "POST", "/v1/boards/" + board + "/scores", SubmitBody(b, "k"), ann.token);
        // The same key "k" is new on every board, so a 202 here also shows that keys are kept
        // apart by board.
        ASSERT_EQ(a.status, 202) << a.text;
        // The same key again, through whichever server HAProxy picks: one submission.
        ASSERT_EQ(Call(c, "POST", "/v1/boards/" + board + "/scores", SubmitBody(b, "k"), ann.token).status, 200);
    }
    std::set<int> used;
    for (int b = 0; b < 12; ++b) {
        // The braces are part of the pattern: "*{b1}*" matches keys of b1 but not those of b10 or
        // b11.
        const auto held = t.ShardsHolding("*{b" + std::to_string(b) + "}*");
        ASSERT_EQ(held.size(), 1u) << "board b" << b << " is split over shards";
        used.insert(held[0]);
    }
    EXPECT_GE(used.size(), 2u) << "twelve boards all landed on one shard";
    // Board b3 was sent the key twice, and the player still has one pending submission there.
    EXPECT_EQ(Call(c, "GET", "/v1/boards/b3/me", "", ann.token).body["pending"].size(), 1u);
    // Twelve boards with two posts each make 24: the repeat is queued again, although it counts as
    // the same submission.
    EXPECT_EQ(t.queue->Command({"XLEN", ReplayQueue::StreamKey(kVersion)}).integer, 24);
}

// Six clients submit through HAProxy while one of the two servers is killed and started again. A
// server may die after storing a score but before answering; the client then repeats the key and
// should get 200, not a second submission.
TEST(TopologyTest, ServerKilledUnderLoadLosesAndDoublesNothing) {
    Topology t;
    httplib::Client setup("127.0.0.1", t.frontPort);
    constexpr int kClients = 6;
    std::vector<BoardStack::Player> players;
    for (int i = 0; i < kClients; ++i) players.push_back(NewPlayer(setup, "P" + std::to_string(i)));

    std::atomic<bool> running{true};
    std::atomic<int> retries{0};
    std::mutex mutex;
    std::map<int, std::set<std::string>> acknowledged;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", t.frontPort);
            client.set_read_timeout(5);
            for (int n = 0; running; ++n) {
                const std::string key = "k" + std::to_string(n);
                // A client retries with the same key until the board answers.
                for (int attempt = 0; attempt < 50; ++attempt) {
                    // The retry loop does not look at running, so a submission already begun is
                    // carried on after the test says stop, and is not left stored but unrecorded.
                    const auto a = Call(client, "POST", "/v1/boards/main/scores", SubmitBody(n, key), players[c].token);
                    if (a.status == 202 || a.status == 200) {
                        std::lock_guard lock(mutex);
                        acknowledged[c].insert(key);
                        break;
                    }
                    // Within a thread's lambda this returns from the lambda only, so an unexpected
                    // status ends that one client and marks the test failed.
                    ASSERT_TRUE(a.status == 0 || a.status == 502 || a.status == 503) << a.status << " " << a.text;
                    ++retries;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
        });
    }
    const auto total = [&] {
        std::lock_guard lock(mutex);
        std::size_t n = 0;
        for (const auto& [c, keys] : acknowledged) n += keys.size();
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return total() > 300; }));
    t.servers[0].Kill(9);
    // Kill(9) returns once the process is gone, so the 300 counted from here are acknowledged
    // without it, apart from answers already on their way.
    const std::size_t atKill = total();
    ASSERT_TRUE(WaitFor([&] { return total() > atKill + 300; })) << "load did not go on with one server";
    // Returns when the server itself answers; HAProxy needs two good checks more before it sends
    // requests there.
    t.StartServer(0);
    const std::size_t atRestart = total();
    ASSERT_TRUE(WaitFor([&] { return total() > atRestart + 100; }));
    running = false;
    for (auto& th : clients) th.join();

    // Each player has exactly the submissions it was told were taken: none lost, none twice.
    for (int c = 0; c < kClients; ++c) {
        long long stored = 0;
        // SCARD of a key that does not exist is 0, so the sum is right whichever shard holds
        // "main". A sum below the acknowledged count means a loss, one above it a submission
        // stored beyond those confirmed.
        for (auto& shard : t.shards) stored += shard->Command({"SCARD", "pending:{main}:" + players[c].id}).integer;
        EXPECT_EQ(stored, static_cast<long long>(acknowledged[c].size())) << "player " << c;
        // The set is sorted as text, so these are its two ends and not the oldest and newest: with
        // k0 to k119 they are k0 and k99.
        for (const auto& key : {*acknowledged[c].begin(), *acknowledged[c].rbegin()})
            EXPECT_EQ(Call(setup, "GET", "/v1/boards/main/scores/" + key, "", players[c].token).status, 200);
    }
    std::printf("[ topology ] %zu submissions acknowledged, %d retries\n", total(), retries.load());
}

}  // namespace
}  // namespace bulwark::board::test
