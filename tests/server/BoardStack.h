// The whole board in this process against a real redis-server: store, queue, API,
// HTTP listener on a free port and, when asked, verifier workers with a stand-in
// check (a replay "verifies" when it is base64 of "score=N" with N the claimed score).
#pragma once

#include "ServerProcess.h"
#include "common/Base64.h"
#include "server/BoardApi.h"
#include "server/BoardStore.h"
#include "server/HttpListener.h"
#include "server/Metrics.h"
#include "server/ReplayQueue.h"
#include "server/VerifierPool.h"

#include <gtest/gtest.h>

#include <memory>

namespace bulwark::board::test {

// What a game's replay stands for in these tests.
inline std::string ReplayOf(long long score) { return Base64Encode("score=" + std::to_string(score)); }

class StandInVerifier : public ReplayVerifier {
public:
    Verdict Verify(const ReplayJob& job) override {
        // The encoded texts are compared and nothing is decoded. For a claimed 42 the replay must
        // equal Base64Encode("score=42"). The same replay sent with a claim of 43 differs and
        // comes back as "the replay does not reach 43".
        if (job.replay == ReplayOf(job.score)) return {true, ""};
        return {false, "the replay does not reach " + std::to_string(job.score)};
    }
};

// The queue group, the workers, the accepted versions and the submitted bodies all take their
// version from here, so they agree with each other.
inline constexpr const char* kVersion = "0.1.0";

struct BoardStack {
    explicit BoardStack(RedisAddress redis, ApiSettings settings = Defaults(), int workers = 0,
                        ListenerSettings listen = {})
        : storePool(redis), queuePool(redis), store(storePool), queue(queuePool),
          api(store, queue, metrics, std::move(settings)), listener(api, listen), client("127.0.0.1", listener.Port()) {
        RedisConnection c(redis);
        // Done even with no workers, so that a test can assign its own pool to verifiers later.
        queue.EnsureGroup(c, kVersion);
        if (workers > 0)
            verifiers = std::make_unique<VerifierPool>(store, queue, metrics, redis, kVersion, workers,
                                                       [] { return std::make_unique<StandInVerifier>(); });
        client.set_connection_timeout(2);
        client.set_read_timeout(5);
    }

    static ApiSettings Defaults() {
        ApiSettings s;
        s.acceptedVersions = {kVersion};
        // Set far above what a test sends, so that quick submissions and polling do not run into
        // the rate limits.
        s.addressRate = 1e6;
        s.addressBurst = 1e6;
        s.playerRate = 1000000;
        return s;
    }

    struct Player {
        std::string id;
        std::string token;
    };
    // Throws instead of using ASSERT_*, which works only in functions returning void. GoogleTest
    // reports the exception as a failure of the running test.
    Player NewPlayer(const std::string& name) {
        const auto a = Call(client, "POST", "/v1/players", nlohmann::json{{"name", name}}.dump());
        if (a.status != 201) throw std::runtime_error("player not created: " + a.text);
        return {a.body["id"], a.body["token"]};
    }
    // An empty replay becomes ReplayOf(score), which StandInVerifier accepts. Pass another one to
    // get a rejection or to feed a different verifier.
    Answer Submit(const Player& p, const std::string& board, long long score, const std::string& key,
                  const std::string& replay = "") {
        const nlohmann::json body = {{"score", score}, {"version", kVersion}, {"key", key},
                                     {"replay", replay.empty() ? ReplayOf(score) : replay}};
        return Call(client, "POST", "/v1/boards/" + board + "/scores", body.dump(), p.token);
    }

    // The order of the members matters. They are built from top to bottom, and each takes
    // references or values from those above it: the client needs the listener's port, the listener
    // the api. Destruction runs the other way, so the verifiers go first, while the store, queue
    // and metrics they were given still exist.
    RedisPool storePool;
    RedisPool queuePool;
    BoardStore store;
    ReplayQueue queue;
    Metrics metrics;
    BoardApi api;
    HttpListener listener;
    httplib::Client client;
    std::unique_ptr<VerifierPool> verifiers;
};

// One redis-server for a whole suite, emptied before each test.
class SharedRedisTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        redis_ = new RedisProcess(dir_->Path() / "redis");
    }
    static void TearDownTestSuite() {
        // The server goes before the folder it was started in.
        delete redis_;
        delete dir_;
        redis_ = nullptr;
        dir_ = nullptr;
    }
    // Create a BoardStack in the test body, after this has run, or what its constructor put into
    // Redis is wiped.
    void SetUp() override { redis_->Command({"FLUSHALL"}); }

    static inline TempDir* dir_ = nullptr;
    static inline RedisProcess* redis_ = nullptr;
};

}  // namespace bulwark::board::test
