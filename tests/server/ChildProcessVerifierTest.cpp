// The verifier that keeps the game running as a child, with a stand-in game (a shell
// script that answers like `bulwark --verify-stdin`): its verdicts, and a submission that
// goes through the queue to the board with it.
#include "BoardStack.h"
#include "server/ChildProcessVerifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace bulwark::board::test {
namespace {

// kept: a game that answers replays named on its input; otherwise one from before that,
// which only knows `--replay FILE --verify`. Each game it starts adds a line to starts.
std::string StandInGame(const TempDir& dir, bool kept = true) {
    const auto path = dir.Path() / (kept ? "game" : "old-game");
    const char* answers = "  case \"$(cat \"$file\")\" in\n"
                          "    good42) echo 'replay verified: score 42 in 100 frames';;\n"
                          "    slow) sleep 30;;\n"
                          "    crash) exit 3;;\n"
                          "    *) echo 'replay does not verify: went another way at frame 7 (score 3, recorded 42)';;\n"
                          "  esac\n";
    std::ofstream script(path);
    script << "#!/bin/sh\n";
    if (kept) {
        script << "[ \"$1\" = --verify-stdin ] || exit 2\n"
                  "echo started >>\"$(dirname \"$0\")/starts\"\n"
                  "while read -r file; do\n"
               << answers << "done\n";
    } else {
        script << "[ \"$1\" = --replay ] && [ \"$3\" = --verify ] || exit 2\n"
                  "echo started >>\"$(dirname \"$0\")/starts\"\n"
                  "file=\"$2\"\n"
               << answers;
    }
    script.close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
}

TEST(ChildProcessVerifierTest, VerdictsFollowTheGamesAnswerAndTheClaimedScore) {
    struct Case {
        const char* replay;
        long long claimed;
        bool verified;
        const char* reason;
    };
    // A game that is stopped or ends costs the replay it was playing and no other.
    const std::vector<Case> cases = {
        {"good42", 42, true, ""},
        {"good42", 43, false, "reaches 42, not the claimed 43"},
        {"tampered", 42, false, "went another way at frame 7"},
        {"slow", 42, false, "took longer than 1 s"},
        {"good42", 42, true, ""},
        {"crash", 42, false, "the game ended with status 3"},
        {"good42", 42, true, ""},
    };
    // The kept game starts once, then once after each that ended; an older game once
    // for each replay, with the same verdicts.
    for (const auto& [kept, starts] : {std::pair{true, 3}, {false, 7}}) {
        TempDir dir;
        ChildProcessVerifier verifier(StandInGame(dir, kept), std::chrono::seconds(1));
        for (const auto& c : cases) {
            ReplayJob job;
            job.score = c.claimed;
            job.replay = Base64Encode(c.replay);
            const Verdict v = verifier.Verify(job);
            EXPECT_EQ(v.verified, c.verified) << kept << " " << c.replay << " " << c.claimed;
            EXPECT_NE(v.reason.find(c.reason), std::string::npos) << kept << " " << v.reason;
        }
        std::ifstream lines(dir.Path() / "starts");
        EXPECT_EQ(std::count(std::istreambuf_iterator<char>(lines), std::istreambuf_iterator<char>(), '\n'), starts)
            << kept;
    }
}

TEST(ChildProcessVerifierTest, ReproducedGameReachesTheBoardAndATamperedOneDoesNot) {
    TempDir dir;
    RedisProcess redis(dir.Path() / "redis");
    BoardStack s(redis.Address());
    const std::string game = StandInGame(dir);
    s.verifiers = std::make_unique<VerifierPool>(s.store, s.queue, s.metrics, redis.Address(), kVersion, 1,
                                                 [game] { return std::make_unique<ChildProcessVerifier>(game); });
    const auto ann = s.NewPlayer("Ann");
    const auto bob = s.NewPlayer("Bob");
    ASSERT_EQ(s.Submit(ann, "main", 42, "k", Base64Encode("good42")).status, 202);
    ASSERT_EQ(s.Submit(bob, "main", 42, "k", Base64Encode("tampered")).status, 202);
    for (const auto* p : {&ann, &bob})
        ASSERT_TRUE(WaitFor([&] {
            return Call(s.client, "GET", "/v1/boards/main/scores/k", "", p->token).body.value("status", "") != "pending";
        }));
    const auto top = Call(s.client, "GET", "/v1/boards/main/top");
    ASSERT_EQ(top.body["entries"].size(), 1u);
    EXPECT_EQ(top.body["entries"][0]["name"], "Ann");
    const auto rejected = Call(s.client, "GET", "/v1/boards/main/scores/k", "", bob.token);
    EXPECT_EQ(rejected.body["status"], "rejected");
    EXPECT_NE(rejected.body.value("reason", "").find("went another way"), std::string::npos);
}

}  // namespace
}  // namespace bulwark::board::test
