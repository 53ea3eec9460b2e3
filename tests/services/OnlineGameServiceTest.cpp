// The online board's game service against a stand-in board (answers made in the test,
// nothing leaves the process) and a real SQLite file in a temporary folder. The real
// board and the real game are met in tests/server/GameOnBoardTest.
#include "common/Base64.h"
#include "engine/Log.h"
#include "engine/RunConfig.h"
#include "engine/World.h"
#include "engine/services/HttpClient.h"
#include "services/Achievements.h"
#include "services/AchievementsScreen.h"
#include "services/OnlineGameService.h"
#include "engine/ui/UIImage.h"
#include "services/SocialManager.h"
#include "engine/PreferenceStore.h"
#include "engine/GameObject.h"
#include "engine/ui/UIText.h"
#include "tests/TestWorld.h"
#include "tests/services/LeaderboardFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace bulwark {
namespace {

namespace fs = std::filesystem;
using engine::HttpGet;
using engine::HttpResponse;
using nlohmann::json;

// Nothing needs to listen at this address: each request is answered inside the test, and the board
// only strips this prefix to get the path.
constexpr const char* kServer = "http://127.0.0.1:9";

// The board's API as far as these tests need it, with switches for its failures.
struct StandInBoard {
    bool up = true;
    long downStatus = 0;         // the answer while down: 0 (none) or a status such as 503
    bool loseNextAnswer = false;  // takes the next submission, then its answer is lost
    std::string refuseNext;       // the next submission gets 400 with this error
    std::map<std::string, std::string> tokens;  // token -> player
    int made = 0;                               // players
    struct Taken {
        std::string player, board;
        long long score;
        std::string status = "pending";
    };
    std::map<std::string, Taken> submissions;  // by key
    std::set<std::string> unlocked;
    std::vector<std::string> asked;  // "METHOD path"
    json top = json::array(), around = json::array();

    // Builds an answer as the HTTP client would: a status below 400 is a success without an error
    // text, anything else carries its status in words. The body goes along either way.
    static HttpResponse Json(long status, const json& body) {
        return {status < 400, status, status < 400 ? "" : "HTTP status " + std::to_string(status), body.dump()};
    }

    // Answers one request in a fixed order: note it, fail if down, find the player by token, then
    // pick the resource. New resources that need a player belong after the 401 check, others must
    // be named in it.
    std::optional<HttpResponse> operator()(const HttpGet& g) {
        const std::string method = g.method.empty() ? "GET" : g.method;
        const std::string path = g.url.substr(std::string(kServer).size());
        // Noted before the check for being down, so Asked also counts attempts that got no answer.
        asked.push_back(method + " " + path);
        if (!up) return HttpResponse{false, downStatus, "no answer", downStatus ? R"({"error":"away"})" : ""};
        std::string player;
        // An unknown token leaves the player empty, just as no token does.
        for (const auto& [name, value] : g.headers)
            if (name == "Authorization" && value.rfind("Bearer ", 0) == 0 && tokens.count(value.substr(7)))
                player = tokens[value.substr(7)];
        if (method == "POST" && path == "/v1/players") {
            ++made;
            // Ids differ by their letter: the first player is 32 times b, the second 32 times c.
            // The counter is not reset when the tokens are cleared, so a later player gets a new
            // id.
            const std::string id = std::string(32, static_cast<char>('a' + made));
            const std::string token = "tok" + std::to_string(made) + std::string(61, '0');
            tokens[token] = id;
            return Json(201, {{"id", id}, {"token", token}, {"name", json::parse(g.payload)["name"]}});
        }
        // The top list and the neighbourhood can be read without a token; everything else is
        // refused here.
        if (player.empty() && path.find("/top?") == std::string::npos && path.find("/around/") == std::string::npos)
            return Json(401, {{"error", "unknown token"}});
        if (method == "POST" && path == "/v1/session") return Json(200, {{"id", player}});
        if (method == "PUT" && path.rfind("/v1/achievements/", 0) == 0) {
            // 17 is the length of the path up to the id. The set tells a first unlock (201) from a
            // repeated one (200).
            const bool fresh = unlocked.insert(path.substr(17)).second;
            return Json(fresh ? 201 : 200, {{"new", fresh}});
        }
        if (method == "POST" && path.rfind("/v1/boards/", 0) == 0) {
            const json body = json::parse(g.payload);
            // The exchange empties the switch while reading it, so exactly one submission is
            // refused, and that one is not stored.
            if (!refuseNext.empty()) return Json(400, {{"error", std::exchange(refuseNext, "")}});
            // The name runs from position 11 to the next slash, so /v1/boards/main/scores gives
            // main.
            const std::string board = path.substr(11, path.find('/', 11) - 11);
            const std::string key = body["key"];
            EXPECT_TRUE(Base64Decode(body["replay"].get<std::string>())) << "the replay goes as base64";
            // A key already taken keeps its first entry. This is what makes a retry harmless: it
            // gets 200 and adds nothing.
            const bool fresh = submissions.try_emplace(key, Taken{player, board, body["score"]}).second;
            // Comes after the score was stored, so the client sees a failure although the board
            // has the score.
            if (std::exchange(loseNextAnswer, false)) return HttpResponse{false, 0, "connection reset", ""};
            return Json(fresh ? 202 : 200, {{"key", key}, {"status", submissions[key].status}});
        }
        if (method == "GET" && path == "/v1/achievements") return Json(200, {{"achievements", unlocked}});
        if (method == "GET" && path.find("/scores/") != std::string::npos) {
            const auto it = submissions.find(path.substr(path.rfind('/') + 1));
            if (it == submissions.end()) return Json(404, {{"error", "no such submission"}});
            return Json(200, {{"status", it->second.status}});
        }
        if (path.find("/top?") != std::string::npos) return Json(200, {{"entries", top}});
        if (path.find("/around/") != std::string::npos) return Json(200, {{"entries", around}});
        return Json(404, {{"error", "no such resource"}});
    }
    // Counts by prefix, so a short one such as "POST /v1/boards/" takes in the submissions to
    // every board.
    int Asked(const std::string& prefix) const {
        return static_cast<int>(std::count_if(asked.begin(), asked.end(), [&](const auto& a) { return a.rfind(prefix, 0) == 0; }));
    }
};

// Each test has its own data folder and its own board. A request goes from the service to the
// recording HTTP client, from there through answerFor to board_, and the answer comes back when
// the client and then the service are pumped. Making a new service on the same folder plays the
// next run.
class OnlineService : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "bulwark-online-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        http_ = std::make_shared<engine::RecordingHttpClient>();
        // The lambda reads board_ at the time of each request, so a test can turn its switches
        // between two pumps.
        http_->answerFor = [this](const HttpGet& g) { return board_(g); };
        t_.world.services().http = http_;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A run of the game: a service on the data folder's file.
    std::unique_ptr<OnlineGameService> Run() {
        auto s = std::make_unique<OnlineGameService>(t_.world, dir_ / "board.sqlite", kServer);
        // With times this short, what the service puts off comes due within the few milliseconds
        // of a Pump.
        s->timing = {std::chrono::milliseconds(1), std::chrono::milliseconds(4), std::chrono::milliseconds(0)};
        return s;
    }
    void Pump(OnlineGameService& s, int times = 20) {
        for (int i = 0; i < times; ++i) {
            // The client goes first, so an answer it delivers can be acted on in the same round.
            // The short sleep lets the service's waiting times run out.
            http_->Pump();
            s.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    bool SignIn(OnlineGameService& s) {
        int answer = -1;
        s.SignIn([&](bool ok) { answer = ok; });
        EXPECT_EQ(answer, -1) << "never answered inside the call";
        // Five rounds are enough for an answer made in the test; a sign-in still open after them
        // counts as failed.
        Pump(s, 5);
        return answer == 1;
    }
    // One finished game on `board`, as the game reports it.
    static void Play(OnlineGameService& s, std::uint32_t play, long long score, const std::string& board = "bulwark.highscores") {
        const std::string game = "game" + std::to_string(play);
        // Half the score comes first, as from a game still going on, so a test that finds the full
        // one knows the later report won.
        s.ReportScore(score / 2, board, game);
        s.ReportScore(score, board, game);
        // The play number in the last byte gives each game a different replay. The board here
        // looks only at whether it arrives as base64.
        const std::vector<std::uint8_t> replay = {'B', 'W', 'R', 'P', 0, static_cast<std::uint8_t>(play)};
        s.AttachReplay(replay, score);
    }

    fs::path dir_;
    test::TestWorld t_;
    std::shared_ptr<engine::RecordingHttpClient> http_;
    StandInBoard board_;
};

TEST_F(OnlineService, SignInMakesThePlayerOnceAndKeepsTheTokenForItsOwnerAlone) {
    engine::LogCapture log;
    {
        auto s = Run();
        // The spaces around the name and the control character in it must be gone by the time it
        // is kept.
        s->SetPlayerName("  Ann\x01 ");
        ASSERT_TRUE(SignIn(*s));
        EXPECT_EQ(board_.Asked("POST /v1/players"), 1);
        EXPECT_EQ(s->PlayerName(), "Ann");
        EXPECT_FALSE(s->PlayerId().empty());
    }
    struct stat st{};
    ASSERT_EQ(::stat((dir_ / "board.sqlite").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds the token";

    // The next run knows the player: signed in at once, even with the board away, and the
    // session is checked with the kept token.
    board_.up = false;
    auto again = Run();
    // The board is down, so this answer can only come from the account in the file.
    ASSERT_TRUE(SignIn(*again));
    EXPECT_EQ(board_.Asked("POST /v1/players"), 1) << "no second player";
    // Counted although it got no answer. The first run made its player and needed no session
    // check, so this is the only one.
    EXPECT_EQ(board_.Asked("POST /v1/session"), 1);
    EXPECT_EQ(again->PlayerName(), "Ann");
    const std::string token = board_.tokens.begin()->first;
    // The log was captured over both runs, so neither making the player nor using the kept token
    // may print it.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
}

TEST_F(OnlineService, ASignInThatNeedsTheBoardFailsWithWhyWhenItDoesNotAnswer) {
    struct Case {
        long status;
        const char* says;
    };
    for (const Case& c : {Case{0, "did not answer"}, Case{503, "refused the sign-in: away"}, Case{429, "busy"}}) {
        // Three ways of being away: no answer at all, an error whose text is passed on to the
        // player, and a status with wording of its own.
        board_.up = false;
        board_.downStatus = c.status;
        // With an account in the file the sign-in would succeed without the board, so each case
        // starts with none.
        fs::remove_all(dir_ / "board.sqlite");
        auto s = Run();
        EXPECT_FALSE(SignIn(*s)) << c.status;
        EXPECT_FALSE(s->IsSignedIn());
        EXPECT_NE(s->SignInProblem().find(c.says), std::string::npos) << c.status << ": " << s->SignInProblem();
    }
    board_.up = true;
    auto s = Run();
    EXPECT_TRUE(SignIn(*s)) << "a retry once the board answers";
}

TEST_F(OnlineService, ASignInTheBoardDoesNotAnswerOpensTheFailurePanelWithWhy) {
    board_.up = false;
    t_.world.services().gameService = std::shared_ptr<OnlineGameService>(Run());
    // These two settings make the manager sign in by itself; the test never calls SignIn.
    t_.world.prefs().SetInt(SocialManager::kAuthenticateKey, 1);  // signed in last time
    t_.world.prefs().SetInt(SocialManager::kFirstSignInKey, 0);
    engine::GameObject* panel = nullptr;
    engine::UIText* why = nullptr;
    SocialManager* manager = nullptr;
    {
        engine::World::BuildScope scope(t_.world);  // the manager wakes with its panel set
        panel = &t_.world.CreateObject("Failure");
        panel->SetActive(false);
        why = &panel->AddComponent<engine::UIText>();
        manager = &t_.world.CreateObject("SocialManager").AddComponent<SocialManager>();
        manager->failedLoginCanvas = panel;
        manager->failedLoginText = why;
    }
    // Neither the client nor the service is pumped by hand here: the frames alone must carry the
    // request out and the failure back to the panel.
    t_.Frames(5);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_NE(why->text().find("did not answer"), std::string::npos) << why->text();
    EXPECT_FALSE(manager->IsSignedIn());
}

TEST_F(OnlineService, ScoresAndUnlocksWaitWhileTheBoardIsAwayAndArriveOnceEach) {
    {
        auto s = Run();
        ASSERT_TRUE(SignIn(*s));
        // The board goes away after the sign-in, so what follows has an account to wait under.
        board_.up = false;
        Play(*s, 1, 40);
        Play(*s, 2, 70);
        s->UnlockAchievement("first_block");
        s->UnlockAchievement("first_block");
        Pump(*s, 30);
        EXPECT_GT(board_.Asked("POST /v1/boards/bulwark-highscores/scores"), 1) << "tried again while away";
        EXPECT_FALSE(s->Sending()) << "the game need not wait for a board that is away";
        // Two games and one achievement. The half and full score of a game are one submission, and
        // the second unlock adds none.
        EXPECT_EQ(s->Outbox().CountWaiting(kServer), 3u);
    }
    // The next run: the board answers, but the first answer to arrive is lost after the
    // board took the score; the retry carries the same key.
    board_.up = true;
    board_.loseNextAnswer = true;
    // Nothing is played in this run, so all that arrives was waiting in the file.
    auto s = Run();
    ASSERT_TRUE(SignIn(*s));
    Pump(*s, 40);
    EXPECT_EQ(s->Outbox().CountWaiting(kServer), 0u);
    EXPECT_FALSE(s->Sending());
    ASSERT_EQ(board_.submissions.size(), 2u) << "each game once";
    // A multiset would show a score that arrived twice, and the order of arrival does not matter.
    std::multiset<long long> scores;
    for (const auto& [key, taken] : board_.submissions) scores.insert(taken.score);
    EXPECT_EQ(scores, (std::multiset<long long>{40, 70}));
    EXPECT_EQ(board_.unlocked, std::set<std::string>{"first_block"});

    // A verdict arrives when asked after; then nothing more is sent or asked.
    for (auto& [key, taken] : board_.submissions) taken.status = "verified";
    // Until now each score was answered as pending, so the service goes on asking about it. The
    // new status must end that.
    Pump(*s, 10);
    EXPECT_TRUE(s->Outbox().Unverified(kServer, "bulwark-highscores").empty());
    const auto asked = board_.asked.size();
    Pump(*s, 10);
    // The same number of requests after ten more rounds means the service has fallen silent, not
    // merely slowed down.
    EXPECT_EQ(board_.asked.size(), asked);

    // A game sent again (its replay handed over a second time) is the submission made before.
    Play(*s, 1, 40);
    // The game has the same key and score as before, so not even a request goes out.
    Pump(*s, 10);
    EXPECT_EQ(board_.submissions.size(), 2u);
    EXPECT_EQ(board_.asked.size(), asked);
}

TEST_F(OnlineService, TheAchievementsScreenShowsUnlocksOnTheBoardAndThoseWaitingHere) {
    auto& screen = t_.world.CreateObject("Achievements").AddComponent<AchievementsScreen>();
    for (std::size_t i = 0; i < std::size(achievements::kAll); ++i)
        screen.rows.push_back({&t_.world.CreateObject("b").AddComponent<engine::UIImage>(),
                               &t_.world.CreateObject("t").AddComponent<engine::UIText>(),
                               &t_.world.CreateObject("d").AddComponent<engine::UIText>()});
    t_.Frames(1);
    auto s = Run();
    ASSERT_TRUE(SignIn(*s));
    // Sent while the board is up, so the board knows it. The next one is earned while it is away
    // and stays in the outbox.
    s->UnlockAchievement(achievements::kFirstBlock);
    Pump(*s, 5);
    board_.up = false;
    s->UnlockAchievement(achievements::kTenGames);
    Pump(*s, 5);
    board_.up = true;
    s->ShowAchievements();
    // One round brings the board's list. More of them could also send the waiting unlock, and its
    // row would no longer say that it is waiting.
    http_->Pump();
    s->Pump();
    std::vector<std::string> details;
    for (const auto& row : screen.rows) details.push_back(row.detail.Get()->text());
    for (std::size_t i = 0; i < std::size(achievements::kAll); ++i) {
        const std::string_view id = achievements::kAll[i].id;
        const std::string& d = details[i];
        if (id == achievements::kFirstBlock) EXPECT_NE(d.find("Unlocked on the board"), std::string::npos) << d;
        else if (id == achievements::kTenGames) EXPECT_NE(d.find("Unlocked here, not sent yet"), std::string::npos) << d;
        else EXPECT_EQ(d.find("Unlocked"), std::string::npos) << d;
    }
}

TEST_F(OnlineService, ARefusedScoreIsKeptAsRejectedAndTheRestGoOn) {
    engine::LogCapture log;
    auto s = Run();
    ASSERT_TRUE(SignIn(*s));
    // The switch holds for one submission, so game 1 is refused and game 2 goes through.
    board_.refuseNext = "replays of game version 0.0.1 are not accepted here";
    Play(*s, 1, 10);
    Play(*s, 2, 20);
    Pump(*s, 20);
    ASSERT_EQ(board_.submissions.size(), 1u);
    EXPECT_EQ(board_.submissions.begin()->second.score, 20);
    // One request for each game. A refusal is final, whereas a board that is away is tried again.
    EXPECT_EQ(board_.Asked("POST /v1/boards/"), 2) << "a refusal is not sent again";
    EXPECT_TRUE(log.Contains("not accepted here"));
}

TEST_F(OnlineService, AForgottenTokenMakesANewPlayerAndTheScoreFollowsIt) {
    auto s = Run();
    ASSERT_TRUE(SignIn(*s));
    const std::string first = s->PlayerId();
    // The service still holds its old token and learns of the loss only when a submission comes
    // back with 401.
    board_.tokens.clear();  // the board lost its players
    Play(*s, 1, 30);
    Pump(*s, 20);
    EXPECT_EQ(board_.Asked("POST /v1/players"), 2);
    EXPECT_NE(s->PlayerId(), first);
    ASSERT_EQ(board_.submissions.size(), 1u);
    // The score was earned under the first player but is sent with the new token, so it belongs to
    // the new one.
    EXPECT_EQ(board_.submissions.begin()->second.player, s->PlayerId());
}

TEST_F(OnlineService, BoardIdsPassThroughOrBecomeTheirNearestBoardName) {
    struct Case {
        const char* game;
        const char* board;
    };
    // Letters become lower case and other bytes a dash, which gives two dashes for the two-byte é.
    // A first character that may not lead is replaced by b, a long name is cut, and an empty one
    // becomes main.
    for (const Case& c : {Case{"daily-2026-12-26", "daily-2026-12-26"}, Case{"bulwark.highscores", "bulwark-highscores"},
                          Case{"Main Board", "main-board"}, Case{"", "main"}, Case{"_x", "bx"},
                          Case{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
                          Case{"caf\xC3\xA9", "caf--"}})
        EXPECT_EQ(OnlineGameService::BoardName(c.game), c.board) << c.game;
    auto s = Run();
    ASSERT_TRUE(SignIn(*s));
    Play(*s, 1, 12, "daily-2026-12-26");
    Pump(*s, 10);
    EXPECT_EQ(board_.Asked("POST /v1/boards/daily-2026-12-26/scores"), 1);
}

TEST_F(OnlineService, OnlyHttpsOrThisMachinesPlainHttpIsABoardAddress) {
    struct Case {
        const char* url;
        const char* problem;  // empty: taken
    };
    // Plain HTTP is taken only for this machine's own names. The host is compared as a whole, so
    // 127.0.0.1.example is not mistaken for 127.0.0.1. A port must lie between 1 and 65535, which
    // rules out 0 and 99999.
    for (const Case& c : {Case{"https://board.example/", ""}, Case{"https://board.example:8443/api", ""},
                          Case{"http://127.0.0.1:8080/", ""}, Case{"http://localhost/", ""}, Case{"http://[::1]:80/", ""},
                          Case{"http://board.example/", "only on this machine"},
                          Case{"http://127.0.0.1.example/", "only on this machine"},
                          Case{"ftp://127.0.0.1/", "not ftp"}, Case{"board.example", "no web address"},
                          Case{"https://ann:pw@board.example/", "no user name"},
                          Case{"https://board.example/?x=1", "no query"}, Case{"https:///", "no host"},
                          Case{"https://board.example:0/", "bad port"}, Case{"https://board.example:99999/", "bad port"},
                          Case{"https://board.example/a b", "spaces"}}) {
        const std::string why = OnlineGameService::AddressProblem(c.url);
        if (*c.problem == 0) {
            EXPECT_EQ(why, "") << c.url;
        } else {
            EXPECT_NE(why.find(c.problem), std::string::npos) << c.url << ": " << why;
        }
    }
}

TEST_F(OnlineService, TheLeaderboardShowsTheTopTenTheNeighbourhoodAndScoresNotVerified) {
    // The 18 rows divide into the top ten (0 to 9), a gap (10), five neighbours (11 to 15), the
    // score waiting here (16) and one left over (17).
    LeaderboardScreen& screen = test::MakeLeaderboardScreen(t_, 18);
    t_.Frames(1);
    auto s = Run();
    ASSERT_TRUE(SignIn(*s));
    const std::string me = s->PlayerId();
    for (int i = 1; i <= 10; ++i)
        board_.top.push_back({{"rank", i}, {"player", std::string(32, 'f')}, {"name", "P" + std::to_string(i)}, {"score", 1000 - i}});
    // Ranks 41 to 45 with the player at 43, which is the third neighbour and so row 13.
    for (int i = 41; i <= 45; ++i)
        board_.around.push_back({{"rank", i}, {"player", i == 43 ? me : std::string(32, 'e')}, {"name", i == 43 ? "Me" : "N"}, {"score", 100 - i}});
    // Played while the board is away, so the score is still waiting when the screen is asked for.
    board_.up = false;
    Play(*s, 1, 25);
    Pump(*s, 3);
    board_.up = true;
    s->ShowLeaderboards("bulwark.highscores");
    Pump(*s, 3);
    auto text = [&](int row, int col) {
        const auto& r = screen.rows[static_cast<std::size_t>(row)];
        const engine::Ref<engine::UIText>* cols[] = {&r.rank, &r.name, &r.score, &r.date};
        return cols[col]->Get()->text();
    };
    EXPECT_EQ(screen.title.Get()->text(), "LEADERBOARD");
    EXPECT_EQ(text(0, 1), "P1");
    EXPECT_EQ(text(9, 0), "10");
    EXPECT_EQ(text(10, 1), "\xE2\x80\xA6") << "a gap before the neighbourhood";
    EXPECT_EQ(text(10, 2), "");
    EXPECT_EQ(text(13, 0), "43");
    EXPECT_EQ(screen.rows[13].background.Get()->color, screen.highlightColor) << "the player's own row";
    EXPECT_EQ(text(16, 2), "25");
    // The rounds after the board came back may or may not have sent the score, so both words are
    // right.
    EXPECT_TRUE(text(16, 3) == "NOT SENT" || text(16, 3) == "PENDING") << text(16, 3);
    EXPECT_EQ(screen.rows[16].background.Get()->color, screen.pendingColor);
    EXPECT_FALSE(screen.rows[17].name.Get()->enabled());

    // The next run, with the board away: every board's screen is the one last played on;
    // the player's own scores still show, and the title says so.
    board_.up = false;
    s = Run();
    ASSERT_TRUE(SignIn(*s));
    // The run has played nothing yet, so the board last played on must come from the file.
    s->ShowLeaderboards("");
    Pump(*s, 3);
    EXPECT_EQ(screen.title.Get()->text(), "LEADERBOARD (OFFLINE)");
    // With no lists from the board there is no top ten and no gap, and the own score moves up to
    // the first row.
    EXPECT_EQ(text(0, 2), "25");
}

// Worlds of one run starting at once on a fresh data folder, each making the board's
// file: none may find another's half-made file and move it aside as another program's.
TEST_F(OnlineService, InstancesMakingTheBoardFileAtOnceLeaveItWhole) {
    engine::LogCapture log;
    const fs::path file = dir_ / "board.sqlite";
    auto movedAside = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().find(".corrupt-") != std::string::npos) ++n;
        return n;
    };
    // Whether the instances get in each other's way depends on timing, so the start is repeated 40
    // times, each on an empty place.
    for (int round = 0; round < 40; ++round) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + suffix);
        constexpr int kInstances = 3;
        // Each thread writes only its own slot and the slots are read after the join, so no lock
        // is needed.
        bool opened[kInstances] = {};
        std::string why[kInstances];
        std::vector<std::thread> instances;
        for (int i = 0; i < kInstances; ++i)
            instances.emplace_back([&, i] {
                // Every thread has its own outbox on the shared file. Saving a name makes it write
                // as well as open.
                BoardOutbox outbox;
                opened[i] = outbox.Open(file, why[i]) && outbox.SaveName("Ann " + std::to_string(i));
            });
        // All threads are joined before the first assertion: one that fails leaves the test, and
        // destroying a running thread would end the program.
        for (std::thread& t : instances) t.join();
        for (int i = 0; i < kInstances; ++i) ASSERT_TRUE(opened[i]) << "round " << round << ": " << why[i];
        // The lines logged so far are shown on failure, to tell why a file was moved.
        std::string said;
        for (const auto& line : log.Lines()) said += line.text + "\n";
        ASSERT_EQ(movedAside(), 0) << "round " << round << ": " << said;
    }
}

// Two runs started at once on a fresh folder each make a player; the second to keep its
// own plays as the first's, so the folder's games all go to one player.
TEST_F(OnlineService, RunsThatMakeTheirPlayerAtOnceAllPlayAsTheFirstKept) {
    auto first = Run();
    auto second = Run();
    int answers = 0;
    // Adds up successes only, so a failed sign-in leaves the sum below 2.
    first->SignIn([&](bool ok) { answers += ok; });
    second->SignIn([&](bool ok) { answers += ok; });
    // One round each in turn lets both ask for a player before either has stored one.
    for (int i = 0; i < 10; ++i) {
        Pump(*first, 1);
        Pump(*second, 1);
    }
    ASSERT_EQ(answers, 2);
    EXPECT_EQ(board_.Asked("POST /v1/players"), 2);
    // The board made two players, b and c in their ids, but the file keeps one, and both services
    // use it.
    EXPECT_EQ(first->PlayerId(), second->PlayerId());
    EXPECT_EQ(first->Outbox().AccountFor(kServer)->player, first->PlayerId());
    Play(*first, 1, 30);
    Play(*second, 2, 50);
    Pump(*first, 20);
    Pump(*second, 20);
    ASSERT_EQ(board_.submissions.size(), 2u);
    for (const auto& [key, taken] : board_.submissions) EXPECT_EQ(taken.player, first->PlayerId()) << key;
}

// A World of a --jobs run signs in with the account the run made at its start and
// makes none itself: several starting at once would each make a player.
TEST_F(OnlineService, AWorldOfAParallelRunSignsInWithTheRunsPlayerAndMakesNone) {
    engine::RunConfig config;
    config.boardMakesPlayer = false;
    t_.world.Configure(config);
    {
        auto s = Run();
        // With no account in the file and no leave to make one, the sign-in must fail without
        // asking the board for a player.
        EXPECT_FALSE(SignIn(*s)) << "no account stored";
        EXPECT_FALSE(s->SignInProblem().empty());
        EXPECT_EQ(board_.Asked("POST /v1/players"), 0);
    }
    {
        config.boardMakesPlayer = true;  // the run's start
        t_.world.Configure(config);
        auto s = Run();
        ASSERT_TRUE(SignIn(*s));
        EXPECT_FALSE(s->SigningIn());
    }
    config.boardMakesPlayer = false;
    t_.world.Configure(config);
    auto s = Run();
    // The same setting as in the failed attempt, but now the account is in the file.
    ASSERT_TRUE(SignIn(*s));
    Play(*s, 1, 30);
    Pump(*s, 20);
    EXPECT_EQ(board_.submissions.size(), 1u);

    // The board lost the player: this World sends no more and makes none; what it plays
    // waits, under the account kept, for the next run's start to make the new player.
    board_.tokens.clear();
    // The submission is answered with 401, which in another run would lead to a new player.
    Play(*s, 2, 50);
    Pump(*s, 20);
    // The one request is from the run's start; the lost account has not caused a second.
    EXPECT_EQ(board_.Asked("POST /v1/players"), 1);
    EXPECT_FALSE(s->Sending());
    EXPECT_EQ(s->Outbox().CountWaiting(kServer), 1u);
    EXPECT_TRUE(s->Outbox().AccountFor(kServer).has_value());
}

} // namespace
} // namespace bulwark
