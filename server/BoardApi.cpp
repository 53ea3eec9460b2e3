/*
 * Turns one parsed HTTP request into one response. Handle() wraps Dispatch(), which splits the
 * target into path and query, picks a route by the path's segments, checks the input and then
 * awaits the store or the queue. A check that fails throws a Failure from wherever it stands, and
 * Handle() turns it into the JSON error. Each route writes its label into a Route owned by
 * Handle(), so the metrics can name the route even when it ended in a throw. The order inside
 * Dispatch() matters: the probes come before the address limit, and input checks come before the
 * token lookup.
 */
#include "server/BoardApi.h"

#include "common/Base64.h"
#include "server/BoardPage.h"
#include "server/Token.h"
#include "server/Validation.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

namespace bulwark::board {

using nlohmann::json;

// Stays "other" until a route is recognised, so an unknown path does not become a metrics label of
// its own.
struct BoardApi::Route {
    std::string label = "other";
};

namespace {

// Has no std::exception base, so Handle() needs its own catch for it. The message goes to the
// client word for word.
struct Failure {
    int status;
    std::string message;
};

// The replace handler swaps bytes that are not UTF-8 for U+FFFD; the default one would throw from
// dump(), even while an error response is being built.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

ApiResponse Json(int status, const json& body) {
    ApiResponse r;
    r.status = status;
    r.body = Dump(body);
    return r;
}

ApiResponse Error(int status, const std::string& message) { return Json(status, json{{"error", message}}); }

// The non-empty pieces of `text` between `separator`s.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    // With no separator left, j is the text's size and i steps one past it, which ends the loop.
    // "/v1//top/" split at '/' gives "v1" and "top", so doubled and trailing separators vanish.
    // The views point into the caller's text and must not outlive it.
    while (i <= text.size()) {
        const std::size_t j = std::min(text.find(separator, i), text.size());
        if (j > i) parts.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes a query piece: '+' is a space and "%41" is 4 * 16 + 1 = 65, an 'A'. A '%' without two
// hex digits after it is kept as it stands, so "100%" comes through unchanged and nothing here
// fails.
std::string PercentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') out += ' ';
        else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else out += s[i];
    }
    return out;
}

// Splits before decoding, so an encoded '&' or '=' stays inside its value. The first '=' divides a
// pair: "a=1=2" gives "1=2". A name without '=' gets an empty value, and of a repeated name the
// last one wins.
std::map<std::string, std::string> ParseQuery(std::string_view query) {
    std::map<std::string, std::string> out;
    for (const auto pair : Split(query, '&')) {
        const std::size_t eq = pair.find('=');
        out[PercentDecode(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : PercentDecode(pair.substr(eq + 1));
    }
    return out;
}

// The day in UTC, so servers in different time zones agree on which day's board a score belongs
// to. gmtime_r fills a local struct where gmtime would share one between threads.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
    return buffer;
}

// The day a query asks for: none (all time), "today", or a date.
std::string DayFrom(const std::map<std::string, std::string>& query) {
    const auto it = query.find("day");
    if (it == query.end() || it->second.empty()) return "";
    if (it->second == "today") return Today();
    if (!IsDay(it->second)) throw Failure{400, "day must be YYYY-MM-DD or today"};
    return it->second;
}

// A missing n takes the fallback; an n that is present but bad is an error, not a fallback. The
// limit of four digits comes before std::stoi, which therefore cannot overflow. Signs and spaces
// fail the digit test, and "0010" counts as 10.
int CountFrom(const std::map<std::string, std::string>& query, int fallback, int most) {
    const auto it = query.find("n");
    if (it == query.end()) return fallback;
    const std::string& s = it->second;
    if (s.empty() || s.size() > 4 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw Failure{400, "n must be a whole number from 1 to " + std::to_string(most)};
    const int n = std::stoi(s);
    if (n < 1 || n > most) throw Failure{400, "n must be a whole number from 1 to " + std::to_string(most)};
    return n;
}

json ParseObject(const std::string& body) {
    // With exceptions off, bad JSON comes back as a discarded value, which must be tested before
    // anything else is asked of j.
    json j = json::parse(body, nullptr, false);
    if (j.is_discarded()) throw Failure{400, "body is not valid JSON"};
    if (!j.is_object()) throw Failure{400, "body must be a JSON object"};
    return j;
}

// Returns a reference into j, without a copy: j must outlive it, and the field must not be changed
// while the reference is in use.
const std::string& StringField(const json& j, const char* name) {
    const auto it = j.find(name);
    if (it == j.end() || !it->is_string()) throw Failure{400, std::string(name) + " must be a string"};
    return it->get_ref<const std::string&>();
}

json EntriesJson(const std::vector<BoardEntry>& entries) {
    // Starts as an explicit array, since a default json is null and an empty board would be sent
    // as null instead of [].
    json list = json::array();
    for (const auto& e : entries)
        list.push_back({{"rank", e.rank}, {"player", e.player}, {"name", e.name}, {"score", e.score}});
    return list;
}

json SubmissionJson(const SubmissionInfo& s) {
    json j = {{"key", s.key}, {"score", s.score}, {"status", s.status}, {"day", s.day}, {"version", s.version}};
    // A pending record holds an empty reason, so clients see the field only once there is
    // something to say.
    if (!s.reason.empty()) j["reason"] = s.reason;
    return j;
}

// Indexes without a bounds check: the caller must have tested parts.size() first, as the routes in
// Dispatch() do.
std::string BoardSegment(const std::vector<std::string>& parts, std::size_t i) {
    if (!IsBoardName(parts[i])) throw Failure{400, "board names are 1-32 of a-z, 0-9, _ and -"};
    return parts[i];
}

std::string PlayerSegment(const std::vector<std::string>& parts, std::size_t i) {
    if (!IsPlayerId(parts[i])) throw Failure{400, "player ids are 32 hex digits"};
    return parts[i];
}

}  // namespace

// The limiters read settings_, not the parameter, which has been moved from by then. This relies
// on settings_ being declared before them in the class. Players get the same number for rate and
// burst, so by default 20 requests at once and 20 a second.
BoardApi::BoardApi(BoardStore& store, ReplayQueue& queue, Metrics& metrics, ApiSettings settings)
    : store_(store),
      queue_(queue),
      metrics_(metrics),
      settings_(std::move(settings)),
      addresses_(settings_.addressRate, settings_.addressBurst),
      players_(static_cast<double>(settings_.playerRate), static_cast<double>(settings_.playerRate)) {}

// Takes the request by value so that it lives in this coroutine's frame; Dispatch() and
// Authenticate() hold references into it across their suspensions. Exceptions derived from
// std::exception end here as a 500 whose details go to stderr alone, and the request is counted
// after its final status is known.
net::awaitable<ApiResponse> BoardApi::Handle(ApiRequest request) {
    const auto start = std::chrono::steady_clock::now();
    Route route;
    ApiResponse response;
    try {
        response = co_await Dispatch(request, route);
    } catch (const Failure& f) {
        response = Error(f.status, f.message);
    } catch (const StoreUnavailable& e) {
        metrics_.CountStoreUnavailable();
        std::fprintf(stderr, "bulwark-board: %s\n", e.what());
        response = Error(503, "the store is unavailable, try again shortly");
        response.headers.emplace_back("Retry-After", "1");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bulwark-board: %s %s failed: %s\n", request.method.c_str(), route.label.c_str(), e.what());
        response = Error(500, "internal error");
    }
    // Covers both limits, per address and per player, since each reports itself as a Failure with
    // 429.
    if (response.status == 429) response.headers.emplace_back("Retry-After", "1");
    metrics_.CountRequest(route.label, response.status, std::chrono::steady_clock::now() - start);
    co_return response;
}

net::awaitable<ApiResponse> BoardApi::Dispatch(const ApiRequest& request, Route& route) {
    const std::size_t q = request.target.find('?');
    // Without a '?', q is npos and substr takes the whole target. For "/boards/x?day=today" q is
    // 9, leaving "/boards/x" as the path and "day=today" as the query.
    const std::string_view path = std::string_view(request.target).substr(0, q);
    const auto query = q == std::string::npos ? std::map<std::string, std::string>{}
                                              : ParseQuery(std::string_view(request.target).substr(q + 1));
    std::vector<std::string> parts;
    // Segments are not percent-decoded, unlike the query, so an encoded slash stays literal text
    // within its segment.
    for (const auto p : Split(path, '/')) parts.emplace_back(p);
    const std::string& method = request.method;
    // HEAD takes the same route as GET, and the response built here still has the body.
    const bool get = method == "GET" || method == "HEAD";

    // Called after the label is set, so a wrong method is counted under its route and not under
    // "other".
    auto need = [&](bool ok) {
        if (!ok) throw Failure{405, "method not allowed here"};
    };

    // This probe and the metrics below return before the address limit, so frequent polling
    // neither uses up a budget nor gets a 429.
    if (parts.size() == 1 && parts[0] == "healthz") {
        route.label = "healthz";
        need(get);
        ApiResponse r;
        r.contentType = "text/plain";
        const bool up = co_await store_.Ping();
        r.status = up ? 200 : 503;
        r.body = r.status == 200 ? "ok\n" : "store unavailable\n";
        co_return r;
    }
    if (parts.size() == 1 && parts[0] == "metrics") {
        route.label = "metrics";
        need(get);
        std::vector<Metrics::QueueGauge> queues;
        for (const auto& v : settings_.acceptedVersions) {
            const auto d = co_await queue_.DepthOf(v);
            queues.push_back({v, d.entries, d.pending});
        }
        ApiResponse r;
        r.contentType = "text/plain; version=0.0.4";
        r.body = metrics_.Render(queues);
        co_return r;
    }

    // A proxy appends the peer it saw to the end of X-Forwarded-For, while earlier entries may be
    // the client's own invention. So "a, b, c" yields "c", with the leading space cut off. Without
    // the setting, or with an empty header, the peer's address counts.
    const std::string address =
        settings_.trustForwarded && !request.forwardedFor.empty()
            ? [&] {
                  const std::string& f = request.forwardedFor;
                  const std::size_t comma = f.rfind(',');
                  std::string last = comma == std::string::npos ? f : f.substr(comma + 1);
                  last.erase(0, last.find_first_not_of(' '));
                  return last;
              }()
            : request.remote;
    const bool creating = parts.size() == 2 && parts[0] == "v1" && parts[1] == "players" && method == "POST";
    // Making players is what a flood would do, so it costs more of the address's budget.
    if (!addresses_.Allow(address, creating ? 10.0 : 1.0)) throw Failure{429, "too many requests from this address"};

    if (parts.size() >= 2 && parts[0] == "boards" && parts.size() == 2) {
        route.label = "page";
        need(get);
        const std::string board = BoardSegment(parts, 1);
        const std::string day = DayFrom(query);
        std::string player;
        if (const auto it = query.find("player"); it != query.end() && !it->second.empty()) {
            if (!IsPlayerId(it->second)) throw Failure{400, "player ids are 32 hex digits"};
            player = it->second;
        }
        BoardPage page;
        page.board = board;
        page.day = day;
        page.today = Today();
        page.entries = co_await store_.Top(board, day, 100);
        if (!player.empty()) {
            page.player = player;
            // An unknown player is no error here: the name becomes empty, the standing stays
            // unset, and Render() has words for both.
            const auto name = co_await store_.PlayerName(player);
            page.playerName = name.value_or("");
            page.standing = co_await store_.StandingOf(board, day, player);
        }
        ApiResponse r;
        r.contentType = "text/html; charset=utf-8";
        r.body = page.Render();
        // Lets the browser load nothing but the inline CSS. The page keeps its styles in a <style>
        // element, so they would be ignored without 'unsafe-inline'.
        r.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        co_return r;
    }

    // The empty test must come first, since a target of "/" has no parts[0] to compare.
    if (parts.empty() || parts[0] != "v1") throw Failure{404, "no such resource"};

    if (parts.size() == 2 && parts[1] == "players") {
        route.label = "players";
        need(method == "POST");
        const json body = ParseObject(request.body);
        const std::string& name = StringField(body, "name");
        if (const auto problem = NameProblem(name)) throw Failure{400, *problem};
        const auto created = co_await store_.CreatePlayer(name);
        // The one time the token is shown: the store keeps just its hash, so a lost token cannot
        // be read back.
        co_return Json(201, {{"id", created.id}, {"token", created.token}, {"name", name}});
    }
    if (parts.size() == 2 && parts[1] == "session") {
        route.label = "session";
        need(method == "POST");
        const std::string id = co_await Authenticate(request);
        const auto name = co_await store_.PlayerName(id);
        co_return Json(200, {{"id", id}, {"name", name.value_or("")}});
    }
    if (parts.size() == 2 && parts[1] == "achievements") {
        route.label = "achievements";
        need(get);
        const std::string id = co_await Authenticate(request);
        const auto achievements = co_await store_.Achievements(id);
        co_return Json(200, {{"achievements", achievements}});
    }
    if (parts.size() == 3 && parts[1] == "achievements") {
        route.label = "unlock";
        need(method == "PUT" || method == "POST");
        if (!IsAchievementId(parts[2])) throw Failure{400, "achievement ids are 1-64 of A-Z, a-z, 0-9, _, . and -"};
        const std::string id = co_await Authenticate(request);
        const bool fresh = co_await store_.Unlock(id, parts[2]);
        // Repeating an unlock does no harm: the first answers 201 with "new" true, later ones 200
        // with "new" false.
        co_return Json(fresh ? 201 : 200, {{"achievement", parts[2]}, {"unlocked", true}, {"new", fresh}});
    }

    if (parts.size() >= 4 && parts[1] == "boards") {
        const std::string board = BoardSegment(parts, 2);
        const std::string& what = parts[3];
        if (what == "scores" && parts.size() == 4) {
            route.label = "submit";
            need(method == "POST");
            json body = ParseObject(request.body);
            const auto score = body.find("score");
            // is_number_integer() is true for signed and unsigned values but not for 5.0 or 1e3.
            // An unsigned value above the int64 range turns negative in get<std::int64_t>() and so
            // fails the test for less than 0.
            if (score == body.end() || !score->is_number_integer() || score->get<std::int64_t>() < 0 ||
                score->get<std::int64_t>() > kMaxScore)
                throw Failure{400, "score must be a whole number from 0 to " + std::to_string(kMaxScore)};
            const std::string& version = StringField(body, "version");
            if (!IsGameVersion(version)) throw Failure{400, "version is malformed"};
            if (std::find(settings_.acceptedVersions.begin(), settings_.acceptedVersions.end(), version) ==
                settings_.acceptedVersions.end())
                throw Failure{400, "replays of game version " + version + " are not accepted here"};
            const std::string& replay = StringField(body, "replay");
            // Measures the Base64 text, not the decoded bytes: the default 262144 characters hold
            // at most 196608 bytes of replay.
            if (replay.size() > settings_.maxReplayBytes) throw Failure{413, "the replay is too large"};
            // Decoded just to prove that it can be; the queue gets the text as it was sent.
            if (replay.empty() || !Base64Decode(replay)) throw Failure{400, "replay must be base64"};
            std::string key;
            if (const auto k = body.find("key"); k != body.end()) {
                if (!k->is_string() || !IsIdempotencyKey(k->get_ref<const std::string&>()))
                    throw Failure{400, "key must be 1-64 of A-Z, a-z, 0-9, _ and -"};
                key = k->get<std::string>();
            } else {
                // Without a key from the client each try is a new submission. The response carries
                // the generated key, which the client needs to ask for the verdict later.
                key = RandomHex(16);
            }
            const std::string player = co_await Authenticate(request);
            const std::int64_t points = score->get<std::int64_t>();
            const std::string today = Today();
            const auto outcome = co_await store_.RecordSubmission(board, player, key, points, version, today);
            // A known key returns the record stored first, so a differing score means the key was
            // reused. A fresh record holds these points and passes.
            if (outcome.submission.score != points)
                throw Failure{409, "this key was already used for another score"};
            // A retry re-queues a pending one: the first try may have stopped before the
            // queue took it. Verdicts are idempotent, so a second entry decides nothing twice.
            if (outcome.submission.status == "pending") {
                // The day comes from the record, not from today: a retry after midnight still
                // counts for the day of the first try. The replay text is moved out of body, so
                // `replay` must not be read after this.
                const ReplayJob job{"", board, player, key, outcome.submission.score, version, outcome.submission.day,
                                    std::move(body["replay"].get_ref<std::string&>())};
                co_await queue_.Enqueue(job);
            }
            co_return Json(outcome.created ? 202 : 200, SubmissionJson(outcome.submission));
        }
        if (what == "scores" && parts.size() == 5) {
            route.label = "submission";
            need(get);
            if (!IsIdempotencyKey(parts[4])) throw Failure{400, "key must be 1-64 of A-Z, a-z, 0-9, _ and -"};
            const std::string player = co_await Authenticate(request);
            // Looked up under the token's own player, so someone else's key gets the same 404 as
            // one that does not exist.
            const auto s = co_await store_.Submission(board, player, parts[4]);
            if (!s) throw Failure{404, "no such submission"};
            co_return Json(200, SubmissionJson(*s));
        }
        // Parsed after both scores routes, which therefore ignore a day in the query; the routes
        // below share it.
        const std::string day = DayFrom(query);
        if (what == "top" && parts.size() == 4) {
            route.label = "top";
            need(get);
            const int n = CountFrom(query, 10, 100);
            const auto entries = co_await store_.Top(board, day, n);
            co_return Json(200, {{"board", board}, {"day", day}, {"entries", EntriesJson(entries)}});
        }
        if (what == "around" && parts.size() == 5) {
            route.label = "around";
            need(get);
            const std::string player = PlayerSegment(parts, 4);
            const int n = CountFrom(query, 5, 50);
            // A player without a score here gets an empty list with 200, where the standing route
            // answers 404.
            const auto entries = co_await store_.Around(board, day, player, n);
            co_return Json(200, {{"board", board}, {"day", day}, {"entries", EntriesJson(entries)}});
        }
        if (what == "players" && parts.size() == 5) {
            route.label = "standing";
            need(get);
            const std::string player = PlayerSegment(parts, 4);
            const auto s = co_await store_.StandingOf(board, day, player);
            if (!s) throw Failure{404, "this player has no verified score on this board"};
            co_return Json(200, {{"board", board}, {"day", day}, {"player", player}, {"rank", s->rank}, {"score", s->score}});
        }
        if (what == "me" && parts.size() == 4) {
            route.label = "me";
            need(get);
            const std::string player = co_await Authenticate(request);
            json out = {{"board", board}, {"day", day}, {"player", player}};
            // Without a verified score, rank and score are left out and the response is still 200.
            // The pending list covers the whole board, whatever day was asked for.
            if (const auto s = co_await store_.StandingOf(board, day, player)) {
                out["rank"] = s->rank;
                out["score"] = s->score;
            }
            json pending = json::array();
            for (const auto& p : co_await store_.PendingSubmissions(board, player)) pending.push_back(SubmissionJson(p));
            out["pending"] = pending;
            co_return Json(200, out);
        }
    }
    throw Failure{404, "no such resource"};
}

net::awaitable<std::string> BoardApi::Authenticate(const ApiRequest& request) {
    const std::string& h = request.authorization;
    if (h.empty()) throw Failure{401, "this request needs Authorization: Bearer TOKEN"};
    // The scheme is matched exactly, with its capital B and one space; those 7 characters are then
    // cut off. Malformed text is refused here without a trip to the store.
    if (h.rfind("Bearer ", 0) != 0 || !IsTokenText(h.substr(7))) throw Failure{401, "the token is malformed"};
    const std::string token = h.substr(7);
    const auto player = co_await store_.Authenticate(token);
    if (!player) throw Failure{401, "unknown token"};
    // Can come only after the lookup, because the budget belongs to the player id: requests from
    // several addresses with one player's token share it.
    if (!players_.Allow(*player)) throw Failure{429, "too many requests for this player"};
    co_return *player;
}

}  // namespace bulwark::board
