/*
 * Keeps a player's session with a score board over HTTP and sends scores and unlocks to it from a
 * stored outbox. Methods only start requests; Pump has to be called repeatedly, as it takes the
 * answers, runs the sign-in callbacks and starts the next call. ReportScore just collects scores
 * in memory, and AttachReplay turns them into outbox items, which go out one at a time and are
 * then polled until the board has decided. The reads for the two screens use requests of their own
 * beside that queue. A failed send leaves its item waiting and puts off the next try by a growing
 * delay, which the board's next answer resets.
 */
#include "services/OnlineGameService.h"

#include "common/Base64.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "services/Achievements.h"
#include "services/AchievementsScreen.h"
#include "services/LeaderboardScreen.h"
#include "services/LocalGameService.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace bulwark {

using engine::Log;
using nlohmann::json;

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold for bytes above 0x7F.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    if (host.rfind("127.", 0) != 0) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.') ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return dots == 3;
}

// A game's submission to a board is sent under a key of the game's own: the board takes
// a game once, however often (and from however many runs) it is sent. The board's keys
// are 1-64 of A-Z, a-z, 0-9, _ and -.
std::string SubmissionKey(std::string_view game, const std::string& board) {
    std::string key;
    for (char c : game)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') key += c;
    // A game id with no usable character gets a unique one. AttachReplay stores the finished key
    // with the item, so resending that item still uses the same key.
    if (key.empty()) key = engine::UniqueId();
    // BoardName gives at most 32 characters, so a game id of up to 31 keeps the board's name
    // whole: 31 + 1 + 32 = 64.
    return (key + "-" + board).substr(0, 64);
}

// A path segment: unreserved characters as they are, the rest percent-encoded.
std::string Segment(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') out += c;
        else {
            out += '%';
            // High half of the byte first, then the low half: a slash is 0x2F and becomes %2F, so
            // it cannot split the segment in two.
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

// With exceptions turned off, a body that is not JSON gives a discarded value. That is no object,
// so StringIn and EntriesOf answer it with an empty result.
json BodyOf(const engine::HttpResponse& r) { return json::parse(r.body, nullptr, false); }

std::string StringIn(const json& j, const char* name) {
    if (!j.is_object()) return {};
    const auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// What the board said went wrong: its "error", or the transfer's own words.
std::string ReasonOf(const engine::HttpResponse& r) {
    const std::string said = StringIn(BodyOf(r), "error");
    return said.empty() ? r.error : said;
}

// Answers that will not change by sending the same again.
bool IsRefusal(long status) { return status == 400 || status == 404 || status == 409 || status == 413; }

struct BoardRow {
    int rank = 0;
    std::string player, name;
    std::int64_t score = 0;
};

// Takes what it can from the answer: a failed or malformed one gives no rows, and a single
// malformed entry is skipped without losing the others.
std::vector<BoardRow> EntriesOf(const engine::HttpResponse& r) {
    std::vector<BoardRow> out;
    if (!r.ok) return out;
    const json j = BodyOf(r);
    if (!j.is_object() || !j.contains("entries") || !j["entries"].is_array()) return out;
    for (const json& e : j["entries"]) {
        if (!e.is_object() || !e.contains("rank") || !e["rank"].is_number_integer() || !e.contains("score") ||
            !e["score"].is_number_integer())
            continue;
        const auto rank = e["rank"].get<std::int64_t>();
        // Checked while still 64 bits wide, so the narrowing to int below cannot change the value.
        if (rank < 1 || rank > 1'000'000'000) continue;
        out.push_back({static_cast<int>(rank), StringIn(e, "player"), StringIn(e, "name"), e["score"].get<std::int64_t>()});
        // Bounds the list whatever number of entries the answer holds.
        if (out.size() >= 100) break;
    }
    return out;
}

} // namespace

std::string OnlineGameService::AddressProblem(std::string_view url) {
    const std::size_t sep = url.find("://");
    if (sep == std::string_view::npos) return "'" + std::string(url) + "' is no web address (https://HOST/)";
    const std::string scheme = Lower(url.substr(0, sep));
    if (scheme != "http" && scheme != "https") return "the board is reached over https, not " + scheme;
    const std::string_view rest = url.substr(sep + 3);
    if (rest.find_first_of("?#") != std::string_view::npos) return "the board's address takes no query or fragment";
    if (std::any_of(rest.begin(), rest.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
        return "the board's address has spaces or control characters";
    // Without a slash, find gives npos and substr takes all of the rest.
    const std::string_view authority = rest.substr(0, rest.find('/'));
    if (authority.find('@') != std::string_view::npos) return "the board's address takes no user name or password";
    std::string host;
    std::string_view port;
    // An IPv6 host has colons of its own, so the port is looked for after the bracket. In
    // [::1]:8080 the bracket closes at index 4, the host is ::1 and the port 8080.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return "the board's address has an unclosed [";
        host = Lower(authority.substr(1, close - 1));
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return "the board's address has something after ]";
            port = authority.substr(close + 2);
        }
    } else {
        const std::size_t colon = authority.find(':');
        host = Lower(authority.substr(0, colon));
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    if (host.empty()) return "the board's address has no host";
    if (!port.empty() || authority.find(':') != std::string_view::npos) {
        // The limit of five digits keeps std::stoi below from overflowing: 99999 still parses and
        // is then refused by the range check, as is 0.
        const bool digits = !port.empty() && port.size() <= 5 &&
                            std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        if (!digits || std::stoi(std::string(port)) < 1 || std::stoi(std::string(port)) > 65535)
            return "the board's address has a bad port";
    }
    if (scheme == "http" && !IsLoopbackHost(host))
        return "plain http carries the player's token in the clear, so it is taken only on this machine "
               "(localhost, 127.0.0.1, ::1); use https://" + std::string(rest);
    return {};
}

// Maps a board id to a name that can stand in a request path unencoded, one output character for
// each of the first 32 bytes. "Daily Run!" becomes "daily-run-", and an empty id becomes "main".
// Different ids can share a name, since case is folded and other characters all become a hyphen.
std::string OnlineGameService::BoardName(std::string_view board) {
    std::string out;
    for (char c : board.substr(0, 32)) {
        const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The test against 0x80 keeps out bytes that a locale might class as letters.
        out += (std::isalnum(static_cast<unsigned char>(l)) && static_cast<unsigned char>(l) < 0x80) || l == '_' || l == '-' ? l : '-';
    }
    if (out.empty()) return "main";
    // The first character is replaced, not preceded, so the name stays within 32: "-x" becomes
    // "bx".
    if (!std::isalnum(static_cast<unsigned char>(out.front()))) out.front() = 'b';
    return out;
}

OnlineGameService::OnlineGameService(engine::World& world, std::filesystem::path file, std::string server,
                                     std::string caFile)
    : world_(world), file_(std::move(file)), server_(std::move(server)), caFile_(std::move(caFile)),
      name_(LocalGameService::kDefaultName) {
    while (!server_.empty() && server_.back() == '/') server_.pop_back();
}

OnlineGameService::~OnlineGameService() = default;

// The path must begin with a slash. The token is added only when asked for and when there is an
// account, so requests for public lists go out without it.
engine::HttpGet OnlineGameService::Request(const std::string& path, bool withToken) const {
    engine::HttpGet g(server_ + path);
    g.caFile = caFile_;
    if (withToken && account_) g.headers = {{"Authorization", "Bearer " + account_->token}};
    return g;
}

void OnlineGameService::Activate(bool debugLogging) {
    active_ = true;
    debugLogging_ = debugLogging;
}

// Before the outbox is open the name lives in memory only. nameTyped_ then tells SignIn to store
// it and not to replace it with the stored one.
void OnlineGameService::SetPlayerName(std::string_view typed) {
    name_ = LocalGameService::CleanName(typed);
    nameTyped_ = true;
    if (outbox_.IsOpen()) outbox_.SaveName(name_);
}

// Never calls done itself: the outcome is put in answer_, and the next Pump that finds it there
// calls everyone in waiting_.
void OnlineGameService::SignIn(std::function<void(bool)> done) {
    waiting_.push_back(std::move(done));
    if (signedIn_) {
        answer_ = true;
        return;
    }
    if (step_ != SignInStep::None || answer_) return;  // one attempt answers every caller
    std::string why;
    if (!outbox_.Open(file_, why)) {
        problem_ = "The board's file in the data folder\ncould not be opened.";
        Log::RunNotice(engine::LogLevel::Error, "online board: sign-in failed: cannot open " + file_.string() + ": " + why);
        answer_ = false;
        return;
    }
    // A name typed in this run wins over the stored one, which is read only when nothing was
    // typed.
    if (nameTyped_) outbox_.SaveName(name_);
    else if (const std::string stored = outbox_.Name(); !stored.empty()) name_ = stored;
    if (!world_.services().http) {
        problem_ = "This game has no network client.";
        Log::RunNotice(engine::LogLevel::Error, "online board: sign-in failed: no HTTP client");
        answer_ = false;
        return;
    }
    account_ = outbox_.AccountFor(server_);
    if (account_) {
        // Known here: play on at once; what is sent waits for the board if need be.
        answer_ = true;
        // The check runs behind a sign-in already granted. A 401 leads to AccountLost and other
        // failures to Away; neither takes the sign-in back.
        StartSignInCall(SignInStep::CheckSession);
    } else if (!world_.config().boardMakesPlayer) {
        problem_ = "This run has no player on the board.";
        Log::RunNotice(engine::LogLevel::Error, "online board: sign-in failed: the run's player was not made at its start");
        answer_ = false;
    } else {
        StartSignInCall(SignInStep::CreatePlayer);
    }
}

// step_ and signInCall_ are set together, because Pump looks at the request only while step_ is
// not None. Making a player sends no token, as there is none yet.
void OnlineGameService::StartSignInCall(SignInStep step) {
    step_ = step;
    auto& http = *world_.services().http;
    if (step == SignInStep::CheckSession) signInCall_ = http.Post(Request("/v1/session", true), "{}");
    else signInCall_ = http.Post(Request("/v1/players", false), json{{"name", name_}}.dump());
}

void OnlineGameService::TakeSignInAnswer() {
    const engine::HttpResponse r = signInCall_.Response();
    // The step and the request are cleared before the answer is acted on, because AccountLost may
    // start a new sign-in call, which clearing later would wipe out.
    const SignInStep step = std::exchange(step_, SignInStep::None);
    signInCall_ = {};
    if (step == SignInStep::CheckSession) {
        if (r.ok) Answering();
        else if (r.status == 401) AccountLost();
        else Away(r.error);
        return;
    }
    const json body = BodyOf(r);
    const std::string id = StringIn(body, "id"), token = StringIn(body, "token");
    if (r.ok && !id.empty() && !token.empty()) {
        // What comes back may be another account than the one offered, when another run stored its
        // own first. This run then plays as that one, which the comparison of ids below reports.
        account_ = outbox_.KeepAccount(server_, BoardOutbox::Account{id, token});
        if (!account_) {
            account_ = BoardOutbox::Account{id, token};
            Log::Error("online board: the new player could not be kept in " + file_.string() +
                       "; this run plays as it, the next makes another");
        }
        if (account_->player == id) Log::Info("online board: " + name_ + " joined the board at " + server_);
        else Log::Info("online board: another run on this data folder made its player first; this one plays as it");
        Answering();
        // When this player replaces a lost one, the game is signed in already and needs no second
        // answer.
        if (!signedIn_) answer_ = true;
        return;
    }
    const std::string why = r.ok ? "the board's answer had no player in it" : ReasonOf(r);
    if (signedIn_) {
        Away(why);  // signed in already (the old player was lost): try again later
        return;
    }
    // Status 0 stands for a transfer that got no HTTP answer at all, so the player is told of
    // silence and not of a refusal.
    problem_ = r.status == 429 ? "The board is busy.\nTry again in a moment."
               : r.status == 0 ? "The board at " + server_ + "\ndid not answer."
                               : "The board at " + server_ + "\nrefused the sign-in: " + why;
    Log::RunNotice(engine::LogLevel::Error, "online board: sign-in failed: " + why);
    answer_ = false;
}

// Reached on a 401 from the session check or from a send or poll. Signed-in play goes on: new
// items still enter the outbox, but Pump sends nothing while account_ is empty.
void OnlineGameService::AccountLost() {
    // Copied before the reset, since ForgetAccount below is told which player was lost.
    const std::string lost = account_ ? account_->player : std::string();
    account_.reset();
    call_ = {};
    callKind_ = CallKind::None;
    if (!world_.config().boardMakesPlayer) {
        // The account stays stored: the next run's start makes the new player, once.
        Log::RunNotice(engine::LogLevel::Warning, "online board: " + server_ +
                                                      " no longer knows this run's player; what is played waits here "
                                                      "for the next run");
        return;
    }
    Log::Warning("online board: " + server_ + " no longer knows this player; a new one is made");
    outbox_.ForgetAccount(server_, lost);
    StartSignInCall(SignInStep::CreatePlayer);
}

// Drops the requests under way without writing any state for their items, so the outbox still
// holds them as they were. Scores reported but not yet joined to a replay are forgotten.
void OnlineGameService::SignOut() {
    signedIn_ = false;
    step_ = SignInStep::None;
    signInCall_ = {};
    call_ = {};
    callKind_ = CallKind::None;
    playScores_.clear();
}

// Keeps the best score per board for the current game: reports of 5, 9 and 7 leave 9. Nothing
// reaches the outbox until AttachReplay, and a report under another game id discards the scores
// before it.
void OnlineGameService::ReportScore(std::int64_t score, std::string_view board, std::string_view game) {
    if (!signedIn_) return;
    if (game != game_) {
        playScores_.clear();
        game_ = game;
    }
    auto [it, fresh] = playScores_.try_emplace(std::string(board), score);
    if (!fresh) it->second = std::max(it->second, score);
    // Kept as given, for ShowLeaderboards when it is called without a board; it is put through
    // BoardName there.
    lastBoard_ = board;
}

void OnlineGameService::AttachReplay(std::span<const std::uint8_t> replay, std::int64_t score) {
    if (!signedIn_ || playScores_.empty()) return;
    const std::string bytes(reinterpret_cast<const char*>(replay.data()), replay.size());
    // Emptying the list here means a second call for the same game adds nothing unless scores were
    // reported again.
    for (const auto& [board, reported] : std::exchange(playScores_, {})) {
        // The verifier replays the game: the score claimed is the one the replay reaches.
        if (reported != score)
            Log::Warning("online board: the game reported " + std::to_string(reported) + " on " + board +
                         " and its replay reaches " + std::to_string(score) + "; the replay's score is sent");
        BoardOutbox::Item item;
        item.board = BoardName(board);
        // Built from the cleaned board name, so the key and the request path agree on the board.
        // Game g7 on board "Main" gives g7-main.
        item.key = SubmissionKey(game_, item.board);
        item.score = score;
        item.replay = bytes;
        outbox_.Add(server_, item);
    }
}

void OnlineGameService::UnlockAchievement(std::string_view id) {
    if (!signedIn_) return;
    BoardOutbox::Item item;
    item.kind = BoardOutbox::Kind::Unlock;
    // Built from the id alone, with no game in it, so the same achievement has the same key in
    // every game.
    item.key = "unlock-" + std::string(id);
    item.achievement = id;
    outbox_.Add(server_, item);
}

// True while a sign-in call runs or while something can go out now. Polling for a verdict does not
// count, and while the board is away the answer is false even with items waiting.
bool OnlineGameService::Sending() const {
    if (!signedIn_ && step_ == SignInStep::None) return false;
    if (step_ != SignInStep::None) return true;
    if (away_ || !account_) return false;
    return callKind_ == CallKind::Send || outbox_.CountWaiting(server_) > 0;
}

// Only the first failure in a row is logged; later ones just lengthen the wait. If firstRetry were
// 1 s and lastRetry 60 s, the waits would be 1, 2, 4, 8, 16, 32 and then 60 s each time.
void OnlineGameService::Away(const std::string& why) {
    if (!away_)
        Log::Warning("online board: " + server_ + " is not answering (" + why + "); " +
                     std::to_string(outbox_.CountWaiting(server_)) +
                     " scores and unlocks wait here and go out when it answers");
    away_ = true;
    if (backoff_.count() == 0) backoff_ = timing.firstRetry;
    retryAt_ = Clock::now() + backoff_;
    backoff_ = std::min(backoff_ * 2, timing.lastRetry);
}

void OnlineGameService::Answering() {
    if (away_) Log::Info("online board: " + server_ + " answers again; sending what waited");
    away_ = false;
    backoff_ = std::chrono::milliseconds(0);
    // Back to the clock's zero point, so the check in Pump no longer holds back the next call.
    retryAt_ = {};
}

// The order matters: a sign-in answer is taken first, so the result it leaves in answer_ reaches
// the callers in the same Pump, and sending comes last, when the account is settled.
void OnlineGameService::Pump() {
    if (step_ != SignInStep::None && signInCall_.Done()) TakeSignInAnswer();
    if (answer_) {
        // Taken out before the callbacks run, so that a callback may call SignIn again and have
        // its own result kept for a later Pump.
        const bool ok = *std::exchange(answer_, std::nullopt);
        if (ok) {
            // Set before the callbacks, which may then report scores or open a screen at once.
            signedIn_ = true;
            problem_.clear();
            if (debugLogging_) Log::Info("online board: signed in as " + name_ + " at " + server_);
        }
        // The list is swapped out first, so a callback that adds to waiting_ does not disturb this
        // loop.
        for (auto& cb : std::exchange(waiting_, {}))
            if (cb) cb(ok);
    }
    if (boardAsked_ && top_.Done() && around_.Done()) TakeBoardAnswers();
    if (achievementsAsked_ && achievements_.Done()) TakeAchievementsAnswer();
    if (!signedIn_) return;
    // Without an account (a lost player being made again, or a board that did not
    // answer that) nothing can be sent.
    if (!account_ && step_ == SignInStep::None && Clock::now() >= retryAt_ && world_.config().boardMakesPlayer)
        StartSignInCall(SignInStep::CreatePlayer);
    if (!account_ || step_ != SignInStep::None) return;
    if (callKind_ != CallKind::None) {
        // One send or poll at a time: callItem_ describes the call under way and must not change
        // before its answer is taken.
        if (!call_.Done()) return;
        TakeCallAnswer();
        // The answer may have been a 401, which empties account_ and can start a new sign-in call.
        if (!account_ || step_ != SignInStep::None) return;
    }
    if (callKind_ == CallKind::None && Clock::now() >= retryAt_) StartNextCall();
}

// Sends what is queued before it polls, so a verdict is asked for only when nothing is left to
// send.
void OnlineGameService::StartNextCall() {
    auto& http = *world_.services().http;
    if (std::optional<BoardOutbox::Item> next = outbox_.NextToSend(server_)) {
        callItem_ = std::move(*next);
        callKind_ = CallKind::Send;
        if (callItem_.kind == BoardOutbox::Kind::Unlock) {
            call_ = http.Post(Request("/v1/achievements/" + Segment(callItem_.achievement), true), "{}", "PUT");
            return;
        }
        // The replay is raw bytes and a JSON string must be valid UTF-8, hence Base64.
        const json body = {{"score", callItem_.score},
                           {"version", BULWARK_VERSION},
                           {"replay", Base64Encode(callItem_.replay)},
                           {"key", callItem_.key}};
        call_ = http.Post(Request("/v1/boards/" + Segment(callItem_.board) + "/scores", true), body.dump());
        return;
    }
    if (Clock::now() < pollAt_) return;
    const std::vector<BoardOutbox::Item> undecided = outbox_.Undecided(server_);
    if (undecided.empty()) return;
    // Set when the poll starts, so a slow or failed one does not bring the next forward.
    pollAt_ = Clock::now() + timing.pollEvery;
    // Takes the undecided items in turn, so one that stays pending does not hold up the rest: with
    // three of them, turns 3, 4 and 5 ask for items 0, 1 and 2.
    callItem_ = undecided[pollTurn_++ % undecided.size()];
    callKind_ = CallKind::Poll;
    call_ = http.Get(Request("/v1/boards/" + Segment(callItem_.board) + "/scores/" + Segment(callItem_.key), true));
}

// Settles the call that callItem_ describes. callKind_ goes back to None first, which lets Pump
// start the next call in the same frame.
void OnlineGameService::TakeCallAnswer() {
    const engine::HttpResponse r = call_.Response();
    const CallKind kind = std::exchange(callKind_, CallKind::None);
    call_ = {};
    const BoardOutbox::Item& item = callItem_;
    const std::string what = item.kind == BoardOutbox::Kind::Unlock
                                 ? "the achievement " + item.achievement
                                 : "the score " + std::to_string(item.score) + " on " + item.board;
    if (r.status == 401) {
        AccountLost();
        return;
    }
    if (r.ok) {
        Answering();
        if (item.kind == BoardOutbox::Kind::Unlock) {
            // An unlock has no check to wait for, so being accepted finishes it.
            outbox_.SetState(server_, item.key, "done");
            return;
        }
        const json body = BodyOf(r);
        std::string state = StringIn(body, "status");
        // A missing or unknown status counts as pending, so the score is neither shown as verified
        // nor given up.
        if (state != "pending" && state != "verified" && state != "rejected") state = "pending";
        const std::string reason = StringIn(body, "reason");
        // Polls often bring the same state again; only a change is logged.
        if (state != item.state) {
            if (state == "verified") Log::Info("online board: " + what + " is verified");
            else if (state == "rejected") Log::Warning("online board: " + what + " was rejected: " + reason);
            else if (debugLogging_) Log::Info("online board: " + what + " was taken; it waits for its check");
        }
        outbox_.SetState(server_, item.key, state, reason);
        return;
    }
    if (IsRefusal(r.status)) {
        // A refusal still shows that the board is up, so the delay is cleared and one refused item
        // does not slow the others.
        Answering();
        const std::string reason = ReasonOf(r);
        Log::Warning("online board: the board refused " + what + ": " + reason);
        outbox_.SetState(server_, item.key, item.kind == BoardOutbox::Kind::Unlock ? "done" : "rejected", reason);
        return;
    }
    // A failed send puts off further calls; a failed poll is simply asked again once pollEvery has
    // passed.
    if (kind == CallKind::Send) Away(r.error);
}

void OnlineGameService::ShowLeaderboards(std::string_view board) {
    if (!signedIn_) return;
    // Every board: the one the player played on last.
    std::string id(board);
    if (id.empty()) id = lastBoard_;
    // The board is chosen in this order: the one asked for, the last one played in this run, the
    // latest in the outbox, and at last "main".
    boardShown_ = id.empty() ? outbox_.LatestBoard(server_) : BoardName(id);
    if (boardShown_.empty()) boardShown_ = BoardName("");
    auto& http = *world_.services().http;
    top_ = http.Get(Request("/v1/boards/" + boardShown_ + "/top?n=" + std::to_string(kTopCount), false));
    // Asks for the ranks near the player, for when they are below the top list. Without an account
    // there is no one to look around.
    around_ = account_ ? http.Get(Request("/v1/boards/" + boardShown_ + "/around/" + Segment(account_->player) +
                                              "?n=" + std::to_string(kAroundCount),
                                          false))
                       : engine::HttpRequest{};
    boardAsked_ = true;
}

// Builds the list from three sources: the top rows, the rows around the player if the top has none
// of theirs, and the scores kept here that are not verified. The title depends on the top request
// alone.
void OnlineGameService::TakeBoardAnswers() {
    boardAsked_ = false;
    const bool online = top_.Response().ok;
    const std::vector<BoardRow> top = EntriesOf(top_.Response());
    const std::vector<BoardRow> around = EntriesOf(around_.Response());
    top_ = {};
    around_ = {};
    LeaderboardScreen* screen = world_.FindObjectOfType<LeaderboardScreen>();
    if (!screen) {
        Log::Warning("online board: this scene has no leaderboard screen");
        return;
    }
    const std::string me = PlayerId();
    std::vector<LeaderboardScreen::Entry> rows;
    bool mine = false;
    for (const BoardRow& e : top) {
        if (rows.size() >= static_cast<std::size_t>(kTopCount)) break;
        // An entry without a player id reads as an empty string, so an empty id of our own must
        // not be compared with it.
        mine = mine || (!me.empty() && e.player == me);
        rows.push_back({e.rank, e.name, e.score, {}, !me.empty() && e.player == me});
    }
    const int lastTop = rows.empty() ? 0 : rows.back().rank;
    if (!mine) {
        bool gap = false;
        for (const BoardRow& e : around) {
            // Skips ranks the top list already shows. If the top ends at 10 and the rows around
            // are 9 to 13, only 11 to 13 are added, with no gap row; if they start at 41, a gap
            // row goes in first.
            if (e.rank <= lastTop) continue;
            if (!gap && e.rank > lastTop + 1) rows.push_back({0, "\xE2\x80\xA6", 0, {}, false, false, true});  // …
            gap = true;
            rows.push_back({e.rank, e.name, e.score, {}, e.player == me});
        }
    }
    // These have no rank yet, so they come last with rank 0 and a label for how far they got.
    for (const BoardOutbox::Item& item : outbox_.Unverified(server_, boardShown_))
        rows.push_back({0, name_, item.score, item.state == "queued" ? "NOT SENT" : "PENDING", false, true});
    screen->Show(online ? "LEADERBOARD" : "LEADERBOARD (OFFLINE)", rows);
}

void OnlineGameService::ShowAchievements() {
    if (!signedIn_) return;
    // Without an account there is nothing to ask the board, and the screen shows what the outbox
    // knows.
    achievements_ = account_ ? world_.services().http->Get(Request("/v1/achievements", true)) : engine::HttpRequest{};
    achievementsAsked_ = true;
}

void OnlineGameService::TakeAchievementsAnswer() {
    achievementsAsked_ = false;
    std::set<std::string> unlocked;
    // Parsed before the request is cleared below. A failed request gives a null value, so the set
    // stays empty.
    const json body = achievements_.Response().ok ? BodyOf(achievements_.Response()) : json();
    achievements_ = {};
    if (body.is_object() && body.contains("achievements") && body["achievements"].is_array())
        for (const json& a : body["achievements"])
            if (a.is_string()) unlocked.insert(a.get<std::string>());
    const std::vector<std::string> here = outbox_.Unlocked(server_);
    AchievementsScreen* screen = world_.FindObjectOfType<AchievementsScreen>();
    if (!screen) {
        Log::Warning("online board: this scene has no achievements screen");
        return;
    }
    std::vector<AchievementsScreen::Entry> rows;
    // The rows follow the game's own list, so an id from the board that is not in it is not shown.
    for (const AchievementInfo& a : achievements::kAll) {
        const std::string id(a.id);
        const bool onBoard = unlocked.count(id) > 0;
        // Unlocked here but not in the board's answer; it shows as unlocked all the same.
        const bool waiting = !onBoard && std::find(here.begin(), here.end(), id) != here.end();
        rows.push_back({std::string(a.title), std::string(a.description), onBoard || waiting,
                        waiting ? "here, not sent yet" : "on the board"});
    }
    screen->Show(rows);
}

} // namespace bulwark
