// Requests a client should not send: each gets its status and a message, changes
// nothing it may not, and the server goes on serving.
#include "BoardStack.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace bulwark::board::test {
namespace {

using HostileRequestTest = SharedRedisTest;

// Opens a blocking TCP connection to the loopback port, for a test that has to control when each
// byte of a request is sent. Returns a descriptor the caller must close, or -1 when connecting
// fails, in which case the socket is already closed here.
int Connect(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Runs every row against one server and one Redis, so a request that damaged either would also
// show in the rows after it. Bob's submission is made first: it gives the table something of
// another player's to ask for, and the checks at the end something that must still be there.
TEST_F(HostileRequestTest, EachBadRequestGetsItsStatusAndAMessage) {
    BoardStack s(redis_->Address());
    const auto ann = s.NewPlayer("Ann");
    const auto bob = s.NewPlayer("Bob");
    ASSERT_EQ(s.Submit(bob, "main", 50, "bobs").status, 202);
    // A score body meant to be acceptable, so in the rows that use it only the token or the board
    // name can be the reason for the refusal.
    const std::string okScore = nlohmann::json{{"score", 5}, {"version", kVersion}, {"replay", ReplayOf(5)}}.dump();
    // Sixty-four letters get past the check of a token's form and reach the lookup, which answers
    // "unknown token". The row with "x'; FLUSHALL" stops earlier, with "malformed".
    const std::string wrongToken(64, 'a');

    struct Case {
        const char* what;
        std::string method, path, body, token;
        int status;
        const char* message;  // part of the error text
    };
    // The message matters as much as the status, since most rows expect 400 and the text tells
    // which check refused. Ann asks for the key "bobs", which exists but is Bob's, and must get
    // the same 404 as for a key nobody used.
    const std::vector<Case> cases = {
        {"not JSON", "POST", "/v1/players", "{\"name\": ", "", 400, "not valid JSON"},
        {"JSON but not an object", "POST", "/v1/players", "[\"Ann\"]", "", 400, "JSON object"},
        {"name of the wrong type", "POST", "/v1/players", "{\"name\": 7}", "", 400, "name must be a string"},
        {"no name", "POST", "/v1/players", "{}", "", 400, "name must be a string"},
        {"a command in a name", "POST", "/v1/players", R"({"name": "\r\nFLUSHALL\r\n"})", "", 400, "control character"},
        {"a NUL in a name", "POST", "/v1/players", R"({"name": "a\u0000b"})", "", 400, "control character"},
        {"bad UTF-8 in a name", "POST", "/v1/players", "{\"name\": \"\xC3\x28\"}", "", 400, "JSON"},
        {"an overlong name", "POST", "/v1/players", R"({"name": "abcdefghijklmnopqrstuvwxyz"})", "", 400, "longer"},
        {"a blank name", "POST", "/v1/players", R"({"name": "   "})", "", 400, "empty"},
        {"a direction override", "POST", "/v1/players", R"({"name": "a\u202Eb"})", "", 400, "control character"},
        {"no token", "POST", "/v1/boards/main/scores", okScore, "", 401, "Authorization"},
        {"a wrong token", "POST", "/v1/boards/main/scores", okScore, wrongToken, 401, "unknown token"},
        {"a malformed token", "POST", "/v1/session", "", "x'; FLUSHALL", 401, "malformed"},
        {"a board name with ../", "GET", "/v1/boards/../top", "", "", 400, "board names"},
        {"an encoded ../", "GET", "/v1/boards/%2e%2e%2fplayer/top", "", "", 400, "board names"},
        {"a board name with a hash tag", "POST", "/v1/boards/a}{b/scores", okScore, ann.token, 400, "board names"},
        {"a page for ../", "GET", "/boards/..", "", "", 400, "board names"},
        {"a score below zero", "POST", "/v1/boards/main/scores",
         R"({"score": -1, "version": "0.1.0", "replay": "AAAA"})", ann.token, 400, "score"},
        {"a fractional score", "POST", "/v1/boards/main/scores",
         R"({"score": 1.5, "version": "0.1.0", "replay": "AAAA"})", ann.token, 400, "score"},
        {"a score as text", "POST", "/v1/boards/main/scores",
         R"({"score": "9", "version": "0.1.0", "replay": "AAAA"})", ann.token, 400, "score"},
        {"a huge score", "POST", "/v1/boards/main/scores",
         R"({"score": 1e300, "version": "0.1.0", "replay": "AAAA"})", ann.token, 400, "score"},
        {"a replay that is not base64", "POST", "/v1/boards/main/scores",
         R"({"score": 1, "version": "0.1.0", "replay": "no!"})", ann.token, 400, "base64"},
        {"another game version", "POST", "/v1/boards/main/scores",
         R"({"score": 1, "version": "9.9.9", "replay": "AAAA"})", ann.token, 400, "not accepted"},
        {"a bad idempotency key", "POST", "/v1/boards/main/scores",
         R"({"score": 1, "version": "0.1.0", "replay": "AAAA", "key": "a b"})", ann.token, 400, "key"},
        {"another player's submission", "GET", "/v1/boards/main/scores/bobs", "", ann.token, 404, "no such"},
        {"a bad count", "GET", "/v1/boards/main/top?n=100000", "", "", 400, "n must be"},
        {"a bad day", "GET", "/v1/boards/main/top?day=../../x", "", "", 400, "day"},
        {"a bad player id", "GET", "/v1/boards/main/players/..%2f", "", "", 400, "player ids"},
        {"a bad achievement", "PUT", "/v1/achievements/..", "", ann.token, 400, "achievement"},
        {"a wrong method", "GET", "/v1/players", "", "", 405, "method"},
        {"an unknown path", "GET", "/v2/players", "", "", 404, "no such"},
    };
    for (const auto& c : cases) {
        const auto a = Call(s.client, c.method, c.path, c.body, c.token);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.text;
        // Looks for the fragment anywhere in the "error" field. The body has to be a JSON object
        // for value() to work, so a refusal in plain text or HTML does not pass either.
        EXPECT_NE(a.body.value("error", "").find(c.message), std::string::npos) << c.what << ": " << a.text;
    }
    // Nothing above changed anyone's data: Bob's one submission, two players, no flush.
    EXPECT_EQ(Call(s.client, "GET", "/v1/boards/main/me", "", bob.token).body["pending"].size(), 1u);
    // Ann's token went with many of the refused scores, so a single one stored by mistake would
    // make this more than zero.
    EXPECT_EQ(Call(s.client, "GET", "/v1/boards/main/me", "", ann.token).body["pending"].size(), 0u);
    // Asks Redis directly, not the API: a third key would mean that a refused name still created a
    // player, and fewer than two that something was deleted.
    EXPECT_EQ(redis_->Command({"KEYS", "player:*"}).elements.size(), 2u);
}

// Each name means something to SQL, to Redis key tags or patterns, to the Redis protocol or to a
// file path, and must come back byte for byte. The backslashes in "$3\\r\\nDEL" are ordinary
// characters, not a line break, so this name is accepted where the one with a real CR LF in the
// test above is refused.
TEST_F(HostileRequestTest, NamesAreKeptAsTheDataTheyAre) {
    BoardStack s(redis_->Address());
    for (const std::string name : {"Robert'); DROP TABLE--", "{main}", "*", "$3\\r\\nDEL", "Zoë 🎯", "../../etc"}) {
        const auto p = s.NewPlayer(name);
        EXPECT_EQ(Call(s.client, "POST", "/v1/session", "", p.token).body["name"], name);
    }
    // Six names, six keys: none replaced another, and none was taken as a pattern or a command.
    // The count relies on Redis holding no players when the test begins.
    EXPECT_EQ(redis_->Command({"KEYS", "player:*"}).elements.size(), 6u);
}

TEST_F(HostileRequestTest, HugeBodiesAreRefusedBeforeTheyAreRead) {
    BoardStack s(redis_->Address());
    const auto ann = s.NewPlayer("Ann");
    // The name alone is one byte over the limit, so the whole body is over it whatever the JSON
    // around it adds.
    const std::string huge(kMaxBodyBytes + 1, 'A');
    EXPECT_EQ(Call(s.client, "POST", "/v1/players", "{\"name\":\"" + huge + "\"}").status, 413);
    // Four characters are one base64 group, so the text stays a multiple of four long if the limit
    // is one, and its length is then no reason to call it malformed.
    const std::string bigReplay(ApiSettings{}.maxReplayBytes + 4, 'A');
    const auto a = Call(s.client, "POST", "/v1/boards/main/scores",
                        nlohmann::json{{"score", 1}, {"version", kVersion}, {"replay", bigReplay}}.dump(), ann.token);
    EXPECT_EQ(a.status, 413);
    // The same client asks again, to show that refusing the large bodies left the server able to
    // answer.
    EXPECT_EQ(Call(s.client, "GET", "/healthz").status, 200);
}

TEST_F(HostileRequestTest, RateLimitsAnswer429PerPlayerAndPerAddress) {
    auto settings = BoardStack::Defaults();
    settings.playerRate = 5;
    BoardStack s(redis_->Address(), settings);
    const auto ann = s.NewPlayer("Ann");
    const auto bob = s.NewPlayer("Bob");
    int limited = 0;
    // Adds one for each 429. How many of the twenty are refused depends on how fast the loop runs
    // against the refill, so the check below asks only for more than none.
    for (int i = 0; i < 20; ++i) limited += Call(s.client, "POST", "/v1/session", "", ann.token).status == 429;
    EXPECT_GT(limited, 0);
    // Another player's budget is their own.
    EXPECT_EQ(Call(s.client, "POST", "/v1/session", "", bob.token).status, 200);

    auto tight = BoardStack::Defaults();
    tight.addressRate = 1;
    // A creation takes ten of the fifteen and leaves five, which pays for some reads but not for
    // another creation. The low rate keeps the refill from making up the difference between two
    // calls in a row.
    tight.addressBurst = 15;
    BoardStack t(redis_->Address(), tight);
    const auto created = Call(t.client, "POST", "/v1/players", R"({"name": "One"})");
    EXPECT_EQ(created.status, 201);
    // Creating costs ten: the second creation in a row runs out of the burst.
    EXPECT_EQ(Call(t.client, "POST", "/v1/players", R"({"name": "Two"})").status, 429);
    int refused = 0;
    // Reads draw on the same address budget, so ten quick ones are expected to use up what the
    // creation left.
    for (int i = 0; i < 10; ++i) refused += Call(t.client, "GET", "/v1/boards/main/top").status == 429;
    EXPECT_GT(refused, 0);
}

TEST_F(HostileRequestTest, SlowClientIsDroppedWhileOthersAreServed) {
    ListenerSettings listen;
    // The deadline has to cover the whole request. A limit on idle time alone would start again
    // with each byte and never end these connections.
    listen.requestDeadline = std::chrono::milliseconds(1500);
    listen.threads = 2;
    BoardStack s(redis_->Address(), BoardStack::Defaults(), 0, listen);
    // More slow clients than threads.
    std::vector<int> slow;
    for (int i = 0; i < 8; ++i) slow.push_back(Connect(s.listener.Port()));
    const std::string request = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
    bool dropped = false;
    for (std::size_t i = 0; i < request.size() && !dropped; ++i) {
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
        // and end the test program.
        for (int fd : slow) send(fd, &request[i], 1, MSG_NOSIGNAL);
        EXPECT_EQ(Call(s.client, "GET", "/healthz").status, 200) << "after " << i << " bytes";
        // The first look comes after about one second, within the deadline, and the second after
        // about two, past 1500 ms. Sending all 34 bytes would take over half a minute, so the
        // request cannot complete before the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        char c;
        // recv returns 0 only once the server has closed its side. An open, silent connection
        // gives -1 at once because of MSG_DONTWAIT, and anything the server wrote before closing
        // is read first, one byte a round.
        dropped = recv(slow[0], &c, 1, MSG_DONTWAIT) == 0;
    }
    EXPECT_TRUE(dropped) << "a client sending a byte a second was still connected after the deadline";
    for (int fd : slow) close(fd);
}

}  // namespace
}  // namespace bulwark::board::test
