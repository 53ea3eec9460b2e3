// The real game on the real board: a redis-server and bulwark-board (its verifier
// workers replaying with this build's game) on loopback, and the game played headless
// by its autoplayer with --board. What the game kept is read from its data folder.
#include "ServerProcess.h"
#include "common/Base64.h"
#include "common/ReplayFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <regex>

namespace bulwark::board::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kBoard = "bulwark-highscores";  // the game's main board on the server

// bulwark-board with two verifier workers that replay with the game. The rate limits have
// tests of their own; here the tests' polling for verdicts must not meet them.
struct BoardProcess {
    // The port is picked once and kept, so a second Start() after a kill brings the board back at
    // the address the game was already given. Both references must outlive this object.
    BoardProcess(const TempDir& dir, const RedisProcess& redis) : dir(dir), redis(redis), port(FreePort()) { Start(); }
    // A function of its own because ASSERT_TRUE cannot be used in a constructor. It returns after
    // /healthz has answered 200 or the wait has failed, so a game played next does not meet a
    // board that is still starting.
    void Start() {
        process.Start({BULWARK_BOARD_EXE, "--port", std::to_string(port), "--redis", "127.0.0.1:" + std::to_string(redis.Port()),
                       "--workers", "2", "--game", BULWARK_GAME_EXE, "--address-rate", "100000", "--address-burst",
                       "100000", "--player-rate", "100000"},
                      dir.Path() / "board.log");
        httplib::Client c("127.0.0.1", port);
        ASSERT_TRUE(WaitFor([&] { return Call(c, "GET", "/healthz").status == 200; })) << "bulwark-board did not start";
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

    const TempDir& dir;
    const RedisProcess& redis;
    int port;
    ChildProcess process;
};

struct GameRun {
    int status = -1;
    std::vector<int> scores;  // of the games played, from the autoplayer's lines
    std::string output;
};

// Runs the game to its end and gathers its exit status, its output and the scores found in it. The
// counter is shared by all tests in the process, so each run writes a file of its own: game1.out,
// game2.out and so on.
GameRun Play(const TempDir& dir, const std::vector<std::string>& args) {
    static int runs = 0;
    const fs::path out = dir.Path() / ("game" + std::to_string(++runs) + ".out");
    std::vector<std::string> argv = {BULWARK_GAME_EXE, "--headless"};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess game;
    game.Start(argv, out);
    GameRun run;
    run.status = game.Wait(120s);
    std::ifstream in(out);
    run.output.assign(std::istreambuf_iterator<char>(in), {});
    // A line such as "game 2: score 1500" gives 1500. Output without such lines leaves scores
    // empty, which is why the tests check how many there are before using them.
    const std::regex line(R"(game \d+: score (\d+))");
    for (std::sregex_iterator it(run.output.begin(), run.output.end(), line), end; it != end; ++it)
        run.scores.push_back(std::stoi((*it)[1]));
    return run;
}

// What the game's board.sqlite holds for the board it played on.
struct Kept {
    std::string player, token;
    std::map<std::string, std::string> states;  // idempotency key -> state
};
// Opens the file read-only, so looking at a folder the game never filled does not create a
// database there. A file that cannot be opened, or a table that is absent, gives empty fields
// rather than an error; callers check for that themselves.
Kept ReadKept(const fs::path& data) {
    Kept k;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((data / "board.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // Calls row once for each result row. A statement that cannot be prepared is passed over,
        // and finalizing the null statement it leaves is a no-op.
        auto each = [&](const char* sql, auto&& row) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW) row(st);
            sqlite3_finalize(st);
        };
        // SQLite returns a null pointer for a NULL column, from which a std::string must not be
        // built. The text is copied because the pointer is no longer valid after the next step.
        auto text = [](sqlite3_stmt* st, int col) {
            const auto* p = sqlite3_column_text(st, col);
            return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
        };
        each("SELECT player, token FROM accounts", [&](sqlite3_stmt* st) {
            k.player = text(st, 0);
            k.token = text(st, 1);
        });
        // The map holds one entry for each key, so its size is the number of distinct submissions.
        each("SELECT key, state FROM outbox WHERE kind = 'score'", [&](sqlite3_stmt* st) { k.states[text(st, 0)] = text(st, 1); });
    }
    // Also needed when opening failed, since SQLite can hand out a handle even then.
    sqlite3_close(db);
    return k;
}

// Returns an empty string when the answer is not a JSON object, because value() would throw on
// anything else. A WaitFor around this simply polls again. The reason is overwritten on each call,
// so after a successful wait it belongs to the status that ended it.
std::string StatusOf(httplib::Client& c, const std::string& key, const std::string& token, std::string* reason = nullptr) {
    const Answer a = Call(c, "GET", std::string("/v1/boards/") + kBoard + "/scores/" + key, "", token);
    if (reason) *reason = a.body.is_object() ? a.body.value("reason", "") : "";
    return a.body.is_object() ? a.body.value("status", "") : "";
}

// The replay is binary and JSON strings must be UTF-8, hence the Base64. The version is that of
// this build, which the game under test shares.
std::string SubmitBody(long long score, const std::string& key, const std::vector<std::uint8_t>& replay) {
    const std::string bytes(replay.begin(), replay.end());
    return nlohmann::json{{"score", score}, {"version", BULWARK_VERSION}, {"key", key}, {"replay", Base64Encode(bytes)}}
        .dump();
}

// One run of three games gives an account and three submissions, all of which must be verified.
// The same account's token is then used to post two altered claims directly, without the game.
TEST(GameOnBoardTest, AutoplayedGamesAreVerifiedByReplayingThemAndTamperedOnesAreRejected) {
    TempDir dir;
    RedisProcess redis(dir.Path() / "redis");
    BoardProcess board(dir, redis);
    const fs::path data = dir.Path() / "player";
    const GameRun run = Play(dir, {"--autoplay", "--games", "3", "--seed", "11", "--board", board.Url(), "--sign-in",
                                   "--data-dir", data.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.scores.size(), 3u) << run.output;

    const Kept kept = ReadKept(data);
    ASSERT_FALSE(kept.token.empty());
    ASSERT_EQ(kept.states.size(), 3u) << "one submission a game";
    httplib::Client c("127.0.0.1", board.port);
    c.set_read_timeout(10);
    for (const auto& [key, state] : kept.states) {
        EXPECT_NE(state, "queued") << "sent before the game closed";
        EXPECT_TRUE(WaitFor([&] { return StatusOf(c, key, kept.token) == "verified"; }, 60s))
            << key << ": " << StatusOf(c, key, kept.token);
    }
    const Answer top = Call(c, "GET", std::string("/v1/boards/") + kBoard + "/top");
    // The board shows a player once, with the best score: games of 120, 340 and 200 would give a
    // single entry of 340.
    ASSERT_EQ(top.body["entries"].size(), 1u) << top.text;
    EXPECT_EQ(top.body["entries"][0]["player"], kept.player);
    EXPECT_EQ(top.body["entries"][0]["score"], *std::max_element(run.scores.begin(), run.scores.end()));

    // A development run's game (its keys are not in the replay) stays off the board.
    const GameRun dev = Play(dir, {"--dev", "--autoplay", "--games", "1", "--seed", "12", "--board", board.Url(),
                                   "--sign-in", "--data-dir", data.string()});
    ASSERT_EQ(dev.status, 0) << dev.output;
    EXPECT_EQ(ReadKept(data).states.size(), 3u) << dev.output;

    // The last game's replay, sent again: once claiming more than it reaches, once with
    // its rules seed changed.
    std::ifstream in(data / "replays" / "last-1.bwreplay", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // Parsed for the final score it records and to have a copy to alter.
    ReplayReading reading = ReadReplay(bytes);
    ASSERT_TRUE(reading.ok) << reading.error;
    const int score = reading.replay.finalScore;
    Replay changed = reading.replay;
    // XOR with a non-zero constant changes the seed whatever it was. The recorded final score
    // stays as it is and is also the score claimed below, so the claim and the file agree and it
    // takes replaying the game to tell them apart.
    changed.rulesSeed ^= 0x5eed;
    const std::string path = std::string("/v1/boards/") + kBoard + "/scores";
    // A 202 says only that the submission was taken; the verdict comes later from a worker. Keys
    // of their own keep the two apart from each other and from the games already sent.
    ASSERT_EQ(Call(c, "POST", path, SubmitBody(score + 1, "inflated", bytes), kept.token).status, 202);
    ASSERT_EQ(Call(c, "POST", path, SubmitBody(score, "reseeded", WriteReplay(changed)), kept.token).status, 202);
    for (const char* key : {"inflated", "reseeded"}) {
        std::string reason;
        EXPECT_TRUE(WaitFor([&] { return StatusOf(c, key, kept.token, &reason) == "rejected"; }, 60s)) << key;
        EXPECT_FALSE(reason.empty()) << key;
        std::printf("[ verifier ] %s: %s\n", key, reason.c_str());
    }
    // Compared with the answer read before the two altered submissions were posted.
    EXPECT_EQ(Call(c, "GET", std::string("/v1/boards/") + kBoard + "/top").body["entries"][0]["score"],
              top.body["entries"][0]["score"]);
}

// The data folder carries the account and the unsent scores from one run of the game to the next,
// while Redis stays up throughout and keeps what the board had stored. Only the board process goes
// away and returns.
TEST(GameOnBoardTest, ScoresPlayedWhileTheBoardIsDownArriveOnceEachWhenItIsBack) {
    TempDir dir;
    RedisProcess redis(dir.Path() / "redis");
    BoardProcess board(dir, redis);
    const fs::path data = dir.Path() / "player";
    const std::vector<std::string> online = {"--board", board.Url(), "--sign-in", "--data-dir", data.string()};
    // Takes its arguments by value and appends the shared ones, so that each run uses the same
    // board, account and folder.
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), online.begin(), online.end());
        return args;
    };
    ASSERT_EQ(Play(dir, with({"--autoplay", "--games", "1", "--seed", "3"})).status, 0);
    const std::string player = ReadKept(data).player;
    ASSERT_FALSE(player.empty());

    // Killed once its verdict is in: a replay a killed worker had taken waits for
    // another worker's reclaim (half a minute), which is not what this test is about.
    {
        const Kept first = ReadKept(data);
        httplib::Client c("127.0.0.1", board.port);
        ASSERT_EQ(first.states.size(), 1u);
        ASSERT_TRUE(WaitFor([&] { return StatusOf(c, first.states.begin()->first, first.token) == "verified"; }, 60s));
    }
    // SIGKILL cannot be caught, so the board gets no chance to finish anything on its way out.
    board.process.Kill(SIGKILL);
    const GameRun offline = Play(dir, with({"--autoplay", "--games", "2", "--seed", "4"}));
    // An unreachable board must not make the game itself fail.
    ASSERT_EQ(offline.status, 0) << offline.output;
    EXPECT_NE(offline.output.find("is not answering"), std::string::npos) << offline.output;
    Kept kept = ReadKept(data);
    ASSERT_EQ(kept.states.size(), 3u);
    // Three keys in all: the first game's, sent while the board was up, and the two from this run,
    // still queued.
    EXPECT_EQ(std::count_if(kept.states.begin(), kept.states.end(), [](const auto& s) { return s.second == "queued"; }), 2);

    // Back: a run that plays no game sends what waited; later runs send nothing again.
    board.Start();
    // The first pass delivers the two waiting scores. The second has nothing left to send, and the
    // count of stored submissions below would show it if it sent one under a new key.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(Play(dir, with({"--frames", "30"})).status, 0);
    kept = ReadKept(data);
    httplib::Client c("127.0.0.1", board.port);
    for (const auto& [key, state] : kept.states) {
        EXPECT_NE(state, "queued") << key;
        EXPECT_TRUE(WaitFor([&] { return StatusOf(c, key, kept.token) == "verified"; }, 60s)) << key;
    }
    // Braces are literal characters in a Redis pattern, so only the asterisk matches freely. One
    // game before the kill and two during it make three keys.
    const Reply stored = redis.Command({"KEYS", std::string("sub:{") + kBoard + "}:" + player + ":*"});
    EXPECT_EQ(stored.elements.size(), 3u) << "each game's score once";
}

// --jobs: every game in a World of its own, each starting like a launch on the same fresh
// folder. The run is still one player, with each game one submission under it, and no
// World took another's half-made board.sqlite for another program's.
TEST(GameOnBoardTest, AParallelRunOnAFreshFolderIsOnePlayerWithEachGameVerifiedOnce) {
    TempDir dir;
    RedisProcess redis(dir.Path() / "redis");
    BoardProcess board(dir, redis);
    const fs::path data = dir.Path() / "player";
    // Six games over three jobs, so that several Worlds open the empty folder at about the same
    // time and some games start after others have finished.
    const GameRun run = Play(dir, {"--autoplay", "--games", "6", "--jobs", "3", "--seed", "21", "--board", board.Url(),
                                   "--sign-in", "--data-dir", data.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.scores.size(), 6u) << run.output;
    EXPECT_EQ(run.output.find("moved it to"), std::string::npos) << run.output;
    // Counted in Redis rather than in the game's folder, so a second account would show even if
    // the game had kept only one of them.
    EXPECT_EQ(redis.Command({"KEYS", "player:*"}).elements.size(), 1u) << run.output;

    const Kept kept = ReadKept(data);
    ASSERT_EQ(kept.states.size(), 6u) << run.output;
    httplib::Client c("127.0.0.1", board.port);
    c.set_read_timeout(10);
    for (const auto& [key, state] : kept.states)
        EXPECT_TRUE(WaitFor([&] { return StatusOf(c, key, kept.token) == "verified"; }, 60s))
            << key << ": " << StatusOf(c, key, kept.token);
    // The server's count under the kept player must match the six keys in the game's own database.
    EXPECT_EQ(redis.Command({"KEYS", std::string("sub:{") + kBoard + "}:" + kept.player + ":*"}).elements.size(), 6u);
}

// A certificate authority of the test's own, and the board's certificate for 127.0.0.1
// signed by it, with its key, as HAProxy takes it (board.pem).
void MakeCertificates(const TempDir& dir) {
    const auto at = [&](const char* name) { return (dir.Path() / name).string(); };
    // The address goes into subjectAltName because clients check an IP address against that field.
    // The temporary stream closes at the end of the statement, so the file is complete before
    // openssl reads it.
    std::ofstream(at("ext.cnf")) << "subjectAltName=IP:127.0.0.1\n";
    // The order is fixed: the authority's key and certificate, then the board's key and signing
    // request, then the signature, which reads files made by both earlier steps.
    const std::vector<std::vector<std::string>> steps = {
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         at("ca.key"), "-out", at("ca.pem"), "-days", "2", "-subj", "/CN=Bulwark test authority"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         at("board.key"), "-out", at("board.csr"), "-subj", "/CN=127.0.0.1"},
        {"openssl", "x509", "-req", "-in", at("board.csr"), "-CA", at("ca.pem"), "-CAkey", at("ca.key"),
         "-CAcreateserial", "-out", at("board.crt"), "-days", "2", "-extfile", at("ext.cnf")},
    };
    for (const auto& step : steps) {
        ChildProcess openssl;
        openssl.Start(step, dir.Path() / "openssl.log");
        // Stops at the first step that fails, as the later ones need its files. The two words
        // printed tell which step it was.
        ASSERT_EQ(openssl.Wait(60s), 0) << step[1] << " " << step[2];
    }
    std::ifstream crt(at("board.crt")), key(at("board.key"));
    std::ofstream(at("board.pem")) << crt.rdbuf() << key.rdbuf();
}

// HAProxy ends the TLS connection and passes plain HTTP on to the board. The game is run twice
// against that front, first without the test's authority and then with it.
TEST(GameOnBoardTest, OverTlsTheGameTakesOnlyACertificateItCanCheck) {
    TempDir dir;
    MakeCertificates(dir);
    RedisProcess redis(dir.Path() / "redis");
    BoardProcess board(dir, redis);
    // Picked while the board is already listening, so it cannot turn out to be the board's own
    // port.
    const int front = FreePort();
    std::ofstream(dir.Path() / "haproxy.cfg")
        << "global\n  maxconn 200\ndefaults\n  mode http\n  timeout connect 1s\n  timeout client 10s\n"
        << "  timeout server 10s\nfrontend board\n  bind 127.0.0.1:" << front << " ssl crt "
        << (dir.Path() / "board.pem").string() << "\n  option forwardfor\n  default_backend servers\n"
        << "backend servers\n  server s 127.0.0.1:" << board.port << "\n";
    ChildProcess haproxy;
    // With -db HAProxy stays in the foreground, so the child started here is the proxy itself and
    // not a parent that exits at once.
    haproxy.Start({"haproxy", "-db", "-f", (dir.Path() / "haproxy.cfg").string()}, dir.Path() / "haproxy.log");
    const std::string url = "https://127.0.0.1:" + std::to_string(front) + "/";
    const std::string ca = (dir.Path() / "ca.pem").string();
    // Asks the board directly, past HAProxy, so reading a verdict does not depend on TLS.
    httplib::Client probe("127.0.0.1", board.port);
    ASSERT_TRUE(WaitFor([&] {
        ChildProcess curl;
        // The -f option turns an HTTP error into a non-zero exit, so a proxy that is up but cannot
        // reach the board does not count as ready. The --cacert option also proves that the
        // certificate can be checked with this authority before the game is tried.
        curl.Start({"curl", "-sf", "--cacert", ca, url + "healthz"}, dir.Path() / "curl.log");
        return curl.Wait(10s) == 0;
    })) << "haproxy did not start";

    // Without the authority the certificate cannot be checked: no sign-in, nothing sent.
    const fs::path stranger = dir.Path() / "stranger";
    // A fresh folder, so no account from another run can stand in for the sign-in that has to fail
    // here.
    const GameRun refused = Play(dir, {"--autoplay", "--games", "1", "--seed", "5", "--board", url, "--sign-in",
                                       "--data-dir", stranger.string()});
    // Being refused costs the sign-in and not the game, which still plays to its end and exits
    // with 0.
    EXPECT_EQ(refused.status, 0) << refused.output;
    EXPECT_NE(refused.output.find("sign-in failed"), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("certificate"), std::string::npos) << refused.output;
    EXPECT_TRUE(ReadKept(stranger).player.empty());

    const fs::path data = dir.Path() / "player";
    // Same game and seed as the refused run, in another fresh folder. The option that makes the
    // difference is --board-ca.
    const GameRun run = Play(dir, {"--autoplay", "--games", "1", "--seed", "5", "--board", url, "--board-ca", ca,
                                   "--sign-in", "--data-dir", data.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    const Kept kept = ReadKept(data);
    ASSERT_EQ(kept.states.size(), 1u) << run.output;
    EXPECT_TRUE(WaitFor([&] { return StatusOf(probe, kept.states.begin()->first, kept.token) == "verified"; }, 60s));
}

}  // namespace
}  // namespace bulwark::board::test
