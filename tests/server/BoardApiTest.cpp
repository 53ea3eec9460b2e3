// The API's main paths against a real redis-server: players, sign-in, submissions
// through verification onto the boards, neighbourhoods, daily boards, achievements,
// health and metrics.
#include "BoardStack.h"

#include <gtest/gtest.h>

#include <thread>

namespace bulwark::board::test {
namespace {

using BoardApiTest = SharedRedisTest;

// Waits until the player's submission under `key` is settled, and returns its status.
std::string Settled(BoardStack& s, const BoardStack::Player& p, const std::string& board, const std::string& key) {
    // Kept outside the lambda so the last answer survives the wait. If the wait runs out, the
    // caller gets "pending" and its comparison fails. An answer without a status gives an empty
    // string, which ends the wait at once.
    std::string status;
    WaitFor([&] {
        status = Call(s.client, "GET", "/v1/boards/" + board + "/scores/" + key, "", p.token).body.value("status", "");
        return status != "pending";
    });
    return status;
}

TEST_F(BoardApiTest, CreatedPlayerSignsInWithItsTokenOnly) {
    BoardStack s(redis_->Address());
    const auto ann = s.NewPlayer("Ann");
    EXPECT_EQ(ann.id.size(), 32u);
    EXPECT_EQ(ann.token.size(), 64u);

    const auto in = Call(s.client, "POST", "/v1/session", "", ann.token);
    EXPECT_EQ(in.status, 200);
    EXPECT_EQ(in.body["id"], ann.id);
    EXPECT_EQ(in.body["name"], "Ann");

    // Only the token's hash is kept: no key or value in the store holds the token.
    const auto keys = redis_->Command({"KEYS", "*"});
    // Key names are searched for the token anywhere inside them, while string and hash values are
    // compared whole.
    for (const auto& k : keys.elements) {
        EXPECT_EQ(k.str.find(ann.token), std::string::npos) << k.str;
        const auto type = redis_->Command({"TYPE", k.str}).str;
        if (type == "string") {
            EXPECT_NE(redis_->Command({"GET", k.str}).str, ann.token);
        } else if (type == "hash") {
            for (const auto& v : redis_->Command({"HVALS", k.str}).elements) EXPECT_NE(v.str, ann.token);
        }
    }
}

TEST_F(BoardApiTest, VerifiedScoresRankTheBoardAndPendingOnesShowOnlyToTheirPlayer) {
    BoardStack s(redis_->Address());
    const auto ann = s.NewPlayer("Ann");
    const auto bob = s.NewPlayer("Bob");
    const auto cid = s.NewPlayer("Cid");

    // No workers yet: every submission waits, visible only to its player.
    EXPECT_EQ(s.Submit(ann, "main", 300, "a1").status, 202);
    EXPECT_EQ(s.Submit(bob, "main", 500, "b1").status, 202);
    EXPECT_EQ(s.Submit(cid, "main", 100, "c1").status, 202);
    // The public board leaves out games that are not verified, while the player's own view below
    // lists them.
    EXPECT_TRUE(Call(s.client, "GET", "/v1/boards/main/top").body["entries"].empty());
    const auto mine = Call(s.client, "GET", "/v1/boards/main/me", "", ann.token);
    ASSERT_EQ(mine.body["pending"].size(), 1u);
    EXPECT_EQ(mine.body["pending"][0]["score"], 300);
    EXPECT_EQ(mine.body["pending"][0]["status"], "pending");

    // Started only now, because with workers running from the beginning the checks on pending
    // games would race against their verification.
    s.verifiers = std::make_unique<VerifierPool>(s.store, s.queue, s.metrics, redis_->Address(), kVersion, 2,
                                                 [] { return std::make_unique<StandInVerifier>(); });
    for (const auto& [p, key] : {std::pair{ann, "a1"}, {bob, "b1"}, {cid, "c1"}})
        EXPECT_EQ(Settled(s, p, "main", key), "verified");
    // A lower score later keeps the best; a tampered replay is rejected with its reason.
    EXPECT_EQ(s.Submit(bob, "main", 200, "b2").status, 202);
    // The claimed score is 900 but the replay yields 899, and that mismatch is what gets it
    // rejected.
    EXPECT_EQ(s.Submit(ann, "main", 900, "a2", ReplayOf(899)).status, 202);
    // "verified" speaks of the game, not of the board: Bob's 200 is accepted as true and his 500
    // still stands.
    EXPECT_EQ(Settled(s, bob, "main", "b2"), "verified");
    EXPECT_EQ(Settled(s, ann, "main", "a2"), "rejected");
    EXPECT_NE(Call(s.client, "GET", "/v1/boards/main/scores/a2", "", ann.token).body["reason"], "");

    const auto top = Call(s.client, "GET", "/v1/boards/main/top?n=10");
    ASSERT_EQ(top.status, 200);
    ASSERT_EQ(top.body["entries"].size(), 3u);
    // Bob's later 200 and Ann's rejected 900 must leave no trace here.
    const std::vector<std::tuple<int, std::string, int>> expected = {{1, "Bob", 500}, {2, "Ann", 300}, {3, "Cid", 100}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(top.body["entries"][i]["rank"], std::get<0>(expected[i]));
        EXPECT_EQ(top.body["entries"][i]["name"], std::get<1>(expected[i]));
        EXPECT_EQ(top.body["entries"][i]["score"], std::get<2>(expected[i]));
    }
    EXPECT_EQ(Call(s.client, "GET", "/v1/boards/main/top?n=1").body["entries"].size(), 1u);

    // The standing is asked for by id without a token, while the "me" route takes the player from
    // the token. Both must give the same rank.
    const auto standing = Call(s.client, "GET", "/v1/boards/main/players/" + ann.id);
    EXPECT_EQ(standing.body["rank"], 2);
    EXPECT_EQ(standing.body["score"], 300);
    const auto me = Call(s.client, "GET", "/v1/boards/main/me", "", ann.token);
    EXPECT_EQ(me.body["rank"], 2);
    EXPECT_TRUE(me.body["pending"].empty());

    // The day's board holds today's verified games and goes away on its own.
    const auto today = Call(s.client, "GET", "/v1/boards/main/top?day=today");
    EXPECT_EQ(today.body["entries"].size(), 3u);
    // The day comes from the server's own answer, so the test need not work out the date itself.
    const std::string dayKey = "day:{main}:" + today.body["day"].get<std::string>();
    const long long ttl = redis_->Command({"TTL", dayKey}).integer;
    // Redis answers -1 for a key without an expiry and -2 for a missing key, so a positive value
    // shows that the board exists and will expire.
    EXPECT_GT(ttl, 0);
    EXPECT_LE(ttl, BoardStore::kDayBoardSeconds);
    // A day without games is an empty board, not an error.
    EXPECT_TRUE(Call(s.client, "GET", "/v1/boards/main/top?day=2001-01-01").body["entries"].empty());
    // Boards are apart.
    EXPECT_TRUE(Call(s.client, "GET", "/v1/boards/other/top").body["entries"].empty());
}

TEST_F(BoardApiTest, AroundAPlayerIsTheirNeighbourhood) {
    BoardStack s(redis_->Address(), BoardStack::Defaults(), 2);
    std::vector<BoardStack::Player> players;
    for (int i = 0; i < 9; ++i) {
        players.push_back(s.NewPlayer("P" + std::to_string(i)));
        // Scores run from 100 for P0 to 900 for P8, so rank 1 is P8 and player i has rank 9 - i.
        // All use the key "k", which is possible because submission keys belong to their player.
        ASSERT_EQ(s.Submit(players.back(), "main", 100 * (i + 1), "k").status, 202);
    }
    // All nine must be settled before any window is read, as each newly verified game can shift
    // the ranks.
    for (const auto& p : players) ASSERT_EQ(Settled(s, p, "main", "k"), "verified");
    // P4 (500) is 5th of 9: two above, two below.
    const auto around = Call(s.client, "GET", "/v1/boards/main/around/" + players[4].id + "?n=5");
    // Five entries centred on rank 5 cover ranks 3 to 7, which puts P4 at index 2.
    ASSERT_EQ(around.body["entries"].size(), 5u);
    EXPECT_EQ(around.body["entries"][0]["rank"], 3);
    EXPECT_EQ(around.body["entries"][2]["player"], players[4].id);
    EXPECT_EQ(around.body["entries"][4]["rank"], 7);
    // At the top the window starts at rank 1.
    const auto best = Call(s.client, "GET", "/v1/boards/main/around/" + players[8].id + "?n=3");
    EXPECT_EQ(best.body["entries"][0]["player"], players[8].id);
    // Someone not on the board has no neighbourhood.
    const auto nobody = s.NewPlayer("Nobody");
    // The two routes differ for a player without a score: the window is empty, but the single
    // standing is a 404.
    EXPECT_TRUE(Call(s.client, "GET", "/v1/boards/main/around/" + nobody.id).body["entries"].empty());
    EXPECT_EQ(Call(s.client, "GET", "/v1/boards/main/players/" + nobody.id).status, 404);
}

TEST_F(BoardApiTest, RetriedSubmissionCountsOnceAndAReusedKeyIsRefused) {
    BoardStack s(redis_->Address(), BoardStack::Defaults(), 1);
    const auto ann = s.NewPlayer("Ann");
    EXPECT_EQ(s.Submit(ann, "main", 400, "same").status, 202);
    // The same key with the same score is taken as a retry: 200 instead of 202, and the stored
    // submission comes back. This holds whether or not the worker has finished by then.
    const auto again = s.Submit(ann, "main", 400, "same");
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body["key"], "same");
    // Another score under a used key is a conflict, since answering it as a retry would hide that
    // the new game was not taken.
    EXPECT_EQ(s.Submit(ann, "main", 401, "same").status, 409);
    EXPECT_EQ(Settled(s, ann, "main", "same"), "verified");
    // A retry after the verdict reports the stored status instead of putting the game back to
    // pending.
    EXPECT_EQ(s.Submit(ann, "main", 400, "same").body["status"], "verified");
    EXPECT_EQ(Call(s.client, "GET", "/v1/boards/main/top").body["entries"].size(), 1u);
    // The count of 1 shows that the retries led to no second verification. The newline after it
    // keeps 10 or more from matching.
    EXPECT_NE(s.metrics.Render({}).find("verifications_total{result=\"verified\"} 1\n"), std::string::npos);
}

TEST_F(BoardApiTest, ASubmissionStoredAsAHashByAnOlderServerIsRetriedAndSettledAlike) {
    BoardStack s(redis_->Address());
    const auto ann = s.NewPlayer("Ann");
    // Both names are spelled out because the test writes straight into Redis, and they must match
    // the keys the store builds.
    const std::string record = "sub:{main}:" + ann.id + ":old";
    const std::string pending = "pending:{main}:" + ann.id;
    redis_->Command({"HSET", record, "player", ann.id, "score", "700", "version", kVersion, "day", "2026-12-25",
                     "status", "pending", "reason", "", "created", "1766620800"});
    // And a key whose record is gone: a settle that raced a retry leaves one.
    redis_->Command({"SADD", pending, "old", "gone"});

    const auto mine = Call(s.client, "GET", "/v1/boards/main/me", "", ann.token);
    // The set names two keys but only one has a record. Reading the list skips the other and, as
    // the next check on the set shows, removes it.
    ASSERT_EQ(mine.body["pending"].size(), 1u);
    EXPECT_EQ(mine.body["pending"][0]["score"], 700);
    EXPECT_EQ(redis_->Command({"SISMEMBER", pending, "gone"}).integer, 0);
    // The score is compared with the old hash as well, so the conflict rule does not depend on how
    // the record is stored.
    EXPECT_EQ(s.Submit(ann, "main", 701, "old").status, 409);
    // The commands above wrote the record and the set but no job, so this request must come before
    // the wait for a verdict. The answer carries the stored day, not today's.
    const auto retry = s.Submit(ann, "main", 700, "old");
    EXPECT_EQ(retry.status, 200);
    EXPECT_EQ(retry.body["day"], "2026-12-25");

    s.verifiers = std::make_unique<VerifierPool>(s.store, s.queue, s.metrics, redis_->Address(), kVersion, 1,
                                                 [] { return std::make_unique<StandInVerifier>(); });
    EXPECT_EQ(Settled(s, ann, "main", "old"), "verified");
    // Settling updates the record in its old form and does not rewrite it as another type.
    EXPECT_EQ(redis_->Command({"TYPE", record}).str, "hash");
    EXPECT_EQ(redis_->Command({"SCARD", pending}).integer, 0);
    EXPECT_EQ(Call(s.client, "GET", "/v1/boards/main/players/" + ann.id).body["score"], 700);
    // The game counts for the day written in its record, whichever day it is verified on.
    EXPECT_EQ(Call(s.client, "GET", "/v1/boards/main/top?day=2026-12-25").body["entries"].size(), 1u);
}

// A record damaged in the store fails its requests and does not keep its job coming back.
TEST_F(BoardApiTest, ADamagedRecordFailsItsRequestsAndItsJobEndsWithoutABoardEntry) {
    BoardStack s(redis_->Address(), BoardStack::Defaults(), 1);
    const auto ann = s.NewPlayer("Ann");
    const std::string record = "sub:{main}:" + ann.id + ":bad";
    // A string that does not parse as JSON stands in for the damage.
    redis_->Command({"SET", record, "{not json"});
    EXPECT_EQ(Call(s.client, "GET", "/v1/boards/main/scores/bad", "", ann.token).status, 500);
    EXPECT_EQ(s.Submit(ann, "main", 10, "bad").status, 500);
    // The API refuses this key, so the job is built by hand and put on the queue directly. Its
    // replay matches its score, so the damaged record is all that stands between it and the board.
    const ReplayJob job{"", "main", ann.id, "bad", 10, kVersion, "2026-12-26", ReplayOf(10)};
    // The coroutine uses its captures through the closure, which is a temporary. It lives until
    // the whole statement ends, so the coroutine has to finish inside RunHere.
    RunHere([&]() -> net::awaitable<bool> {
        co_await s.queue.Enqueue(job);
        co_return true;
    }());
    // An empty queue means the worker has dropped the job for good; one that kept coming back
    // would hold the count above 0.
    EXPECT_TRUE(WaitFor([&] { return RunHere(s.queue.DepthOf(kVersion)).entries == 0; }));
    EXPECT_TRUE(Call(s.client, "GET", "/v1/boards/main/top").body["entries"].empty());
    // The damaged value is left as found and not overwritten by the failed settlement.
    EXPECT_EQ(redis_->Command({"GET", record}).str, "{not json");
}

TEST_F(BoardApiTest, AchievementsUnlockOnceAndListForTheirPlayerOnly) {
    BoardStack s(redis_->Address());
    const auto ann = s.NewPlayer("Ann");
    const auto bob = s.NewPlayer("Bob");
    const auto first = Call(s.client, "PUT", "/v1/achievements/first.wave", "", ann.token);
    EXPECT_EQ(first.status, 201);
    EXPECT_EQ(first.body["new"], true);
    // Unlocking again is not an error: 201 marks the first time and 200 a repeat.
    EXPECT_EQ(Call(s.client, "PUT", "/v1/achievements/first.wave", "", ann.token).status, 200);
    // POST unlocks just as PUT does.
    EXPECT_EQ(Call(s.client, "POST", "/v1/achievements/combo-10", "", ann.token).status, 201);
    // The list comes in name order, not in the order of unlocking, which was the other way round.
    EXPECT_EQ(Call(s.client, "GET", "/v1/achievements", "", ann.token).body["achievements"],
              nlohmann::json::array({"combo-10", "first.wave"}));
    EXPECT_TRUE(Call(s.client, "GET", "/v1/achievements", "", bob.token).body["achievements"].empty());
}

TEST_F(BoardApiTest, HealthAndMetricsTellWhatTheServerSees) {
    BoardStack s(redis_->Address());
    const auto health = Call(s.client, "GET", "/healthz");
    EXPECT_EQ(health.status, 200);
    const auto ann = s.NewPlayer("Ann");
    // With no workers in this stack both games stay queued, which is why the metrics below show
    // two queue entries and no verification.
    s.Submit(ann, "main", 10, "m1");
    s.Submit(ann, "main", 20, "m2");
    // A count of 0 is outside the accepted range, and the refusal has to be counted under its own
    // code.
    Call(s.client, "GET", "/v1/boards/main/top?n=0");
    const auto metrics = Call(s.client, "GET", "/metrics");
    EXPECT_EQ(metrics.status, 200);
    // The verified counter must be listed even at 0, before anything has been verified.
    for (const char* line : {"bulwark_board_requests_total{route=\"submit\",code=\"202\"} 2",
                             "bulwark_board_requests_total{route=\"top\",code=\"400\"} 1",
                             "bulwark_board_queue_entries{version=\"0.1.0\"} 2",
                             "bulwark_board_request_duration_seconds_bucket{le=\"+Inf\"}",
                             "bulwark_board_verifications_total{result=\"verified\"} 0"})
        EXPECT_NE(metrics.text.find(line), std::string::npos) << line << "\n" << metrics.text;
}

TEST_F(BoardApiTest, PublicPageShowsTheTopAndAPlayersPlaceAsText) {
    BoardStack s(redis_->Address(), BoardStack::Defaults(), 1);
    // The name carries markup on purpose, to show that the page prints it as text.
    const auto ann = s.NewPlayer("Ann <b>&</b>");
    const auto bob = s.NewPlayer("Bob");
    s.Submit(ann, "main", 70, "k");
    s.Submit(bob, "main", 90, "k");
    // The page shows verified games, so both must be settled before it is fetched; Bob's 90 then
    // puts Ann's 70 in second place.
    ASSERT_EQ(Settled(s, ann, "main", "k"), "verified");
    ASSERT_EQ(Settled(s, bob, "main", "k"), "verified");
    auto page = s.client.Get(("/boards/main?player=" + ann.id).c_str());
    // The result is empty when the request itself failed, so it is checked before the answer is
    // read through it.
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_EQ(page->body.find("<script"), std::string::npos);
    // The ampersand in the name becomes &amp; once and the tags become &lt; and &gt;, so nothing
    // is escaped twice.
    EXPECT_NE(page->body.find("Ann &lt;b&gt;&amp;&lt;/b&gt; is <strong>#2</strong> with 70."), std::string::npos);
    EXPECT_EQ(page->body.find("<b>&</b>"), std::string::npos);
    // The row of the player named in the query is marked, so the page can set it apart.
    EXPECT_NE(page->body.find("<tr class=\"me\">"), std::string::npos);
    auto day = s.client.Get("/boards/main?day=today");
    ASSERT_TRUE(day);
    EXPECT_NE(day->body.find("Bob"), std::string::npos);
    // A board nobody has played on still gives a page, with a sentence in place of the rows.
    auto empty = s.client.Get("/boards/quiet");
    ASSERT_TRUE(empty);
    EXPECT_NE(empty->body.find("No verified scores yet."), std::string::npos);
}

}  // namespace
}  // namespace bulwark::board::test
