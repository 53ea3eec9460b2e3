/*
 * Keeps scores, unlocks, game records and the player's name in a local SQLite file and fills the
 * screens from it. SignIn starts a worker that checks and opens the file; Pump takes the finished
 * connection over and answers the callers. A write goes first into a held store and then through
 * Flush, which puts everything held into one transaction. When the file is locked the held data
 * stays in memory and Pump tries again; another failure logs and drops it. Without an open
 * connection, reads give nothing and reported scores, games and unlocks are ignored.
 */
#include "services/LocalGameService.h"

#include "engine/DatabaseFile.h"
#include "engine/Log.h"
#include "engine/SqlStatement.h"
#include "engine/World.h"
#include "engine/services/Clock.h"
#include "services/Achievements.h"
#include "services/AchievementsScreen.h"
#include "services/LeaderboardScreen.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

namespace bulwark {

using engine::Log;

namespace {

// Signing in runs on the worker and may wait for instances starting together; a write
// during play may not wait (the preference store's rule); signing out and closing wait
// longer for what is held.
constexpr int kSignInBusyTimeoutMs = 3000;
constexpr int kFrameBusyTimeoutMs = 2;
constexpr int kCloseBusyTimeoutMs = 2000;
// While writes are held, one Pump in ten tries them again, so the wait for a lock is not paid on
// each call.
constexpr int kPumpsBetweenRetries = 10;

// `play` holds the game's id (rows written before game ids: a run's session and play number).
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS profile(id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS scores(id INTEGER PRIMARY KEY, board TEXT NOT NULL, name TEXT NOT NULL,"
    " score INTEGER NOT NULL, date TEXT NOT NULL, play TEXT);"
    "CREATE INDEX IF NOT EXISTS scores_by_board ON scores(board, score DESC);"
    "CREATE TABLE IF NOT EXISTS achievements(id TEXT PRIMARY KEY, date TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS games(play TEXT PRIMARY KEY, score INTEGER NOT NULL, blocks INTEGER NOT NULL,"
    " longest_volley INTEGER NOT NULL, wave_health INTEGER NOT NULL, date TEXT NOT NULL);";
// Score books from before play keys get the column; their old rows keep a null key.
constexpr const char* kAddPlayKey = "ALTER TABLE scores ADD COLUMN play TEXT;";
// Also a write on every sign-in, so a file that cannot be written fails there.
constexpr const char* kPlayKeyIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS scores_by_play ON scores(play, board);"
    "PRAGMA user_version = 3;";
// Compiles only against a score book, old or new.
constexpr const char* kProbe = "SELECT id, board, name, score, date FROM scores LIMIT 0";

constexpr const char* kProblemLocked = "The score book is in use by another program.\nTry again in a moment.";
constexpr const char* kProblemReadOnly = "The score book cannot be written:\nits file or folder is read-only.";
constexpr const char* kProblemUnwritable = "The score book cannot be written:\nthe disk refused it.";
constexpr const char* kProblemOpen = "The score book could not be opened.";

bool IsBusy(int rc) { return engine::IsSqliteBusy(rc); }

// What the player is told for a failed sign-in with SQLite's code rc.
const char* Problem(int rc) {
    // The low byte is SQLite's primary code and the bits above it add detail: SQLITE_IOERR_WRITE
    // is 778, and 778 & 0xff is 10, SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return kProblemLocked;
    case SQLITE_READONLY:
    case SQLITE_PERM: return kProblemReadOnly;
    case SQLITE_FULL:
    case SQLITE_IOERR: return kProblemUnwritable;
    default: return kProblemOpen;
    }
}

// Every statement of this file logs its errors as the game service's.
class Statement : public engine::SqlStatement {
public:
    Statement(sqlite3* db, const char* sql) : SqlStatement(db, sql, "game service") {}
};

// SQLite's result code; error says why when it is not SQLITE_OK.
int Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    // Copied before the message is freed. SQLite may leave the message null on a failure, and then
    // the connection's own text is used.
    if (rc != SQLITE_OK) error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return rc;
}

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Checked before the loop, so that s[i + k] stays inside a text that ends in the middle of a
    // sequence.
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return 0;
    // The lead bytes 0xC0 and 0xC1 would spell plain ASCII in two bytes: 0xC1 0x81 would be
    // another "A".
    if (n == 2 && c < 0xC2) return 0;  // overlong
    return n;
}

} // namespace

// One sign-in on the worker: the file checked (and set aside when it is no score book),
// opened, its schema brought up to date in a write transaction. It logs nothing itself:
// Pump logs `notes` and the error.
struct LocalGameService::Attempt {
    // The worker sets this last. Pump reads the other fields only after it has seen true, so the
    // two threads need no lock.
    std::atomic<bool> done{false};
    sqlite3* db = nullptr;
    std::string error;
    std::string problem;
    std::vector<std::string> notes;  // error lines for the log
    std::string storedName;

    void Run(const std::filesystem::path& file);
    // Returns false so that a step of Open can fail in one statement. The error goes to the log,
    // the problem to the player.
    bool Fail(int rc, std::string why) {
        error = std::move(why);
        problem = Problem(rc);
        return false;
    }
    bool Open(const std::filesystem::path& file);
};

// Leaves db set only on success, which is how Pump tells the outcome. A failed open can still
// leave a handle that has to be closed, and sqlite3_close accepts null when there is none.
void LocalGameService::Attempt::Run(const std::filesystem::path& file) {
    if (!Open(file)) {
        sqlite3_close(db);
        db = nullptr;
    }
    done = true;
}

bool LocalGameService::Attempt::Open(const std::filesystem::path& file) {
    using State = engine::DatabaseFile::State;
    std::string why;
    std::error_code ec;
    State state = State::NotOurs;
    // A folder skips Inspect and keeps the state NotOurs, so it is moved aside like a damaged
    // file. symlink_status does not follow links, so a link to a folder goes to Inspect instead.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(file, ec))) why = "a folder";
    else state = engine::DatabaseFile::Inspect(file, 0, kProbe, kSignInBusyTimeoutMs, why);
    // An unusable file stays where it is. Only the wording of the reason tells a lock from other
    // trouble here, and it picks the message the player sees.
    if (state == State::Unusable)
        return Fail(why.find("locked") != std::string::npos ? SQLITE_BUSY : SQLITE_CANTOPEN, why);
    if (state == State::NotOurs) {
        std::filesystem::path movedTo;
        std::string trouble;
        const bool moved = engine::DatabaseFile::MoveAside(file, movedTo, trouble);
        if (!trouble.empty()) notes.push_back("game service: " + trouble);
        // Going on without the move would open the very file that was just refused.
        if (!moved) return Fail(SQLITE_CANTOPEN, "it is no score book (" + why + ") and could not be moved aside");
        notes.push_back("game service: " + file.string() + " is not a usable score book (" + why + "); moved it to " +
                        movedTo.string() + " and started a fresh one");
    }
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite gives a null handle only when it could not allocate one, and then there is no
    // connection to ask for a text.
    if (rc != SQLITE_OK) return Fail(rc, db ? sqlite3_errmsg(db) : "out of memory");
    // SQLite opens a file it may not write read-only without a word.
    if (sqlite3_db_readonly(db, "main") == 1) return Fail(SQLITE_READONLY, "the file is read-only");
    sqlite3_busy_timeout(db, kSignInBusyTimeoutMs);
    // The switch to a write-ahead log is not possible inside a transaction, so it comes before
    // BEGIN.
    engine::DatabaseFile::UseWriteAheadLog(db);
    std::string error;
    // BEGIN IMMEDIATE takes the write lock at once: instances starting together queue here, up to
    // the busy timeout, instead of meeting a lock halfway through the schema. SQLite refuses to
    // change synchronous inside a transaction, so that goes first.
    if ((rc = Exec(db, "PRAGMA synchronous = FULL; BEGIN IMMEDIATE;", error)) != SQLITE_OK) return Fail(rc, error);
    rc = Exec(db, kSchema, error);
    // CREATE TABLE IF NOT EXISTS leaves an older table as it is, and adding a column that is
    // already there is an error, so the column is looked for first. It must exist before the index
    // on it is made.
    if (rc == SQLITE_OK && !Statement::Compiles(db, "SELECT play FROM scores LIMIT 0")) rc = Exec(db, kAddPlayKey, error);
    if (rc == SQLITE_OK) rc = Exec(db, kPlayKeyIndex, error);
    if (rc == SQLITE_OK) rc = Exec(db, "COMMIT", error);
    if (rc != SQLITE_OK) {
        std::string ignored;
        // A string of its own keeps the rollback's message from replacing the one that is
        // reported.
        Exec(db, "ROLLBACK", ignored);
        return Fail(rc, error);
    }
    Statement s(db, "SELECT name FROM profile WHERE id = 1");
    if (s && s.Step() == SQLITE_ROW) storedName = s.Text(0);
    // From here on the connection serves play, where a long wait would hold up a frame.
    sqlite3_busy_timeout(db, kFrameBusyTimeoutMs);
    return true;
}

LocalGameService::LocalGameService(engine::World& world, std::filesystem::path file,
                                   std::shared_ptr<const engine::Clock> clock)
    : world_(world), file_(std::move(file)), clock_(std::move(clock)) {}

// The worker is joined first, as it may still be filling the attempt. A sign-in that finished but
// was not collected by Pump still owns its connection, which is closed here; its callers get no
// answer.
LocalGameService::~LocalGameService() {
    if (worker_.joinable()) worker_.join();
    if (attempt_ && attempt_->db) sqlite3_close(attempt_->db);
    Close();
}

// Broken bytes, control characters and spaces at either end are left out, and the limit counts
// code points, not bytes. "  Ann", a tab and a space come out as "Ann"; a text with nothing left
// gives kDefaultName.
std::string LocalGameService::CleanName(std::string_view typed) {
    std::string out;
    std::size_t points = 0;
    for (std::size_t i = 0; i < typed.size() && points < kNameLimit;) {
        const std::size_t n = Utf8Length(typed, i);
        if (n == 0) {
            ++i;
            continue;
        }
        const auto c = static_cast<unsigned char>(typed[i]);
        const bool control = (n == 1 && (c < 0x20 || c == 0x7f)) ||
                             (n == 2 && c == 0xC2 && static_cast<unsigned char>(typed[i + 1]) < 0xA0);
        if (!control && !(out.empty() && c == ' ')) {
            out.append(typed.substr(i, n));
            ++points;
        }
        i += n;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out.empty() ? std::string(kDefaultName) : out;
}

void LocalGameService::SetPlayerName(std::string_view typed) {
    name_ = CleanName(typed);
    // Signed out, the name lives in memory only; the next successful sign-in writes it unless it
    // is the default.
    if (!db_) return;
    heldName_ = true;
    Flush(kFrameBusyTimeoutMs);
}

std::string LocalGameService::Today() const {
    const auto now = clock_ ? clock_->NowUtc() : std::chrono::system_clock::now();
    const auto offset = clock_ ? clock_->UtcOffset(now) : std::chrono::seconds(0);
    // The offset is added first and the sum is then read as UTC, which gives the local date: 23:30
    // UTC with an offset of one hour falls on the next day. Without a clock the date is the UTC
    // one.
    const std::time_t t = std::chrono::system_clock::to_time_t(now + offset);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

void LocalGameService::Activate(bool debugLogging) {
    active_ = true;
    debugLogging_ = debugLogging;
}

// The callback is not run from here, even for a forced failure: Pump runs it, so a caller can
// finish its own work first.
void LocalGameService::SignIn(std::function<void(bool)> done) {
    waiting_.push_back(std::move(done));
    if (attempt_) return;  // one attempt answers every caller
    attempt_ = std::make_shared<Attempt>();
    if (forceSignInFailure) {
        attempt_->error = "sign-in refused (forced)";
        attempt_->done = true;
        return;
    }
    // The thread gets its own copies of the shared pointer and the path, so it touches no member
    // of the service.
    worker_ = std::thread([attempt = attempt_, file = file_] { attempt->Run(file); });
}

void LocalGameService::Pump() {
    if (HasHeldWrites() && ++pumps_ % kPumpsBetweenRetries == 0) Flush(kFrameBusyTimeoutMs);
    if (!attempt_ || !attempt_->done) return;
    if (worker_.joinable()) worker_.join();
    // Emptied before the callbacks run, so that one of them may call SignIn and start a new
    // attempt.
    const std::shared_ptr<Attempt> attempt = std::exchange(attempt_, nullptr);
    for (const std::string& note : attempt->notes) Log::RunNotice(engine::LogLevel::Error, note);
    const bool ok = attempt->db != nullptr;
    if (ok) {
        // Signing in again replaces the connection; what is held is first written through the old
        // one.
        Close();
        db_ = std::exchange(attempt->db, nullptr);
        problem_.clear();
        // A name chosen before the sign-in wins over the stored one and is written. Otherwise the
        // stored name is taken, and cleaned again because the file can be edited by hand.
        if (name_ != kDefaultName || attempt->storedName.empty()) SetPlayerName(name_);
        else name_ = CleanName(attempt->storedName);
        if (debugLogging_)
            Log::RunNotice(engine::LogLevel::Info, "game service: signed in as " + name_ + " (" + file_.string() + ")");
    } else {
        problem_ = attempt->problem;
        Log::RunNotice(engine::LogLevel::Error,
                       "game service: sign-in failed: " + attempt->error + " (" + file_.string() + ")");
    }
    // The list is swapped out before the walk: a callback that calls SignIn adds to the new list,
    // not to the one being read.
    for (auto& cb : std::exchange(waiting_, {}))
        if (cb) cb(ok);
}

void LocalGameService::SignOut() { Close(); }

// Gives held writes one last and longer try. After a lock they are still held and are dropped here
// with a log line; after another failure Flush has already dropped them, which the second
// HasHeldWrites finds out. A null db_ is fine, so closing twice does nothing.
void LocalGameService::Close() {
    if (db_ && HasHeldWrites() && !Flush(kCloseBusyTimeoutMs) && HasHeldWrites())
        DropHeld("it stayed locked by another program");
    sqlite3_close(db_);
    db_ = nullptr;
}

void LocalGameService::ReportScore(std::int64_t score, std::string_view board, std::string_view game) {
    if (!db_) return;
    // One entry per game and board, so reports made during a lock merge instead of piling up.
    HeldScore& held = heldScores_[{std::string(game), std::string(board)}];
    // An empty date marks an entry that was just made, whose score nobody reported, so it is not
    // compared. Later the higher one stays: 300 and then 250 keeps 300.
    held.score = held.date.empty() ? score : std::max(held.score, score);
    held.name = name_;
    held.date = Today();
    Flush(kFrameBusyTimeoutMs);
}

void LocalGameService::RecordGame(const GameRecord& record, std::string_view game) {
    if (!db_) return;
    // Replaces what is held for this game, as Flush replaces its row, so a resumed game that ends
    // again counts once, with its latest numbers.
    heldGames_[std::string(game)] = {record, Today()};
    Flush(kFrameBusyTimeoutMs);
}

std::optional<LocalGameService::Statistics> LocalGameService::PlayerStatistics() const {
    if (!db_) return std::nullopt;
    // Numbers edited by hand into something else count as nothing.
    Statement s(db_,
                "SELECT count(*), coalesce(max(score), 0), coalesce(avg(score), 0), coalesce(sum(blocks), 0),"
                " coalesce(max(longest_volley), 0), coalesce(max(wave_health), 0) FROM games"
                " WHERE typeof(score) = 'integer' AND typeof(blocks) = 'integer'"
                " AND typeof(longest_volley) = 'integer' AND typeof(wave_health) = 'integer'");
    // An aggregate without GROUP BY gives one row even for an empty table, and coalesce turns its
    // nulls into 0. No games therefore means zeros; nullopt means signed out or a failed query.
    if (!s || s.Step() != SQLITE_ROW) return std::nullopt;
    Statistics st;
    st.games = s.Int(0);
    st.best = s.Int(1);
    st.average = s.Real(2);
    st.blocksDestroyed = s.Int(3);
    // SQLite's integers have 64 bits, so an edited value is clamped before the cast: 3000000000
    // becomes 2147483647.
    st.longestVolley = static_cast<std::int32_t>(std::clamp<std::int64_t>(s.Int(4), 0, INT32_MAX));
    st.highestWave = static_cast<std::int32_t>(std::clamp<std::int64_t>(s.Int(5), 0, INT32_MAX));
    return st;
}

void LocalGameService::UnlockAchievement(std::string_view id) {
    if (!db_) return;
    // try_emplace keeps the date already held for this id, just as the insert in Flush leaves an
    // existing row alone.
    heldUnlocks_.try_emplace(std::string(id), Today());
    Flush(kFrameBusyTimeoutMs);
}

// Writes everything held in one transaction and clears it only after COMMIT, so a failed step
// leaves the file as it was and the steps after it are skipped. True also when there was nothing
// to write. False means a lock, with the data kept for a later try, or another failure, with the
// data dropped; HasHeldWrites tells the two apart.
bool LocalGameService::Flush(int busyMs) {
    if (!db_ || !HasHeldWrites()) return true;
    sqlite3_busy_timeout(db_, busyMs);
    std::string error;
    int rc = Exec(db_, "BEGIN IMMEDIATE", error);
    std::vector<std::string> unlocked;
    if (rc == SQLITE_OK && heldName_) {
        Statement s(db_, "INSERT INTO profile(id, name) VALUES (1, ?1) ON CONFLICT(id) DO UPDATE SET name = excluded.name");
        rc = s.Bind(1, name_).Step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
    }
    for (auto it = heldScores_.begin(); rc == SQLITE_OK && it != heldScores_.end(); ++it) {
        // The conflict clause relies on the unique index made at sign-in. A row with 500 that
        // meets a held 300 keeps 500, but takes the held date and name.
        Statement s(db_,
                    "INSERT INTO scores(board, name, score, date, play) VALUES (?1, ?2, ?3, ?4, ?5)"
                    " ON CONFLICT(play, board) DO UPDATE SET score = max(score, excluded.score),"
                    " date = excluded.date, name = excluded.name");
        s.Bind(1, it->first.second).Bind(2, it->second.name).Bind(3, it->second.score).Bind(4, it->second.date);
        rc = s.Bind(5, it->first.first).Step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
    }
    for (auto it = heldUnlocks_.begin(); rc == SQLITE_OK && it != heldUnlocks_.end(); ++it) {
        Statement s(db_, "INSERT OR IGNORE INTO achievements(id, date) VALUES (?1, ?2)");
        rc = s.Bind(1, it->first).Bind(2, it->second).Step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
        // No change means the achievement was already in the table, so it is not announced again.
        // The others are announced after COMMIT, when they are sure to be kept.
        if (rc == SQLITE_OK && sqlite3_changes(db_) > 0) unlocked.push_back(it->first);
    }
    for (auto it = heldGames_.begin(); rc == SQLITE_OK && it != heldGames_.end(); ++it) {
        Statement s(db_,
                    "INSERT OR REPLACE INTO games(play, score, blocks, longest_volley, wave_health, date)"
                    " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        const GameRecord& g = it->second.first;
        s.Bind(1, it->first).Bind(2, g.score).Bind(3, std::int64_t{g.blocksDestroyed});
        s.Bind(4, std::int64_t{g.longestVolley}).Bind(5, std::int64_t{g.waveHealth}).Bind(6, it->second.second);
        rc = s.Step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
    }
    if (rc == SQLITE_OK) rc = Exec(db_, "COMMIT", error);
    // Read before the rollback, which would overwrite the connection's last error.
    if (rc != SQLITE_OK) error = sqlite3_errmsg(db_);
    sqlite3_busy_timeout(db_, kFrameBusyTimeoutMs);
    if (rc != SQLITE_OK) {
        std::string ignored;
        Exec(db_, "ROLLBACK", ignored);
        if (IsBusy(rc)) {
            const auto now = std::chrono::steady_clock::now();
            // Marks the first failed try of this lock. The warning waits until kReportLockAfter
            // has passed and then comes once, until a write succeeds or the held data is dropped.
            if (heldSince_ == std::chrono::steady_clock::time_point{}) heldSince_ = now;
            if (!reportedLock_ && now - heldSince_ >= kReportLockAfter) {
                Log::Warning("game service: " + file_.string() +
                             " is locked by another program; keeping the scores in memory until it is free");
                reportedLock_ = true;
            }
            return false;
        }
        DropHeld(error);  // not a lock: retrying would fail the same way
        return false;
    }
    if (reportedLock_) Log::Info("game service: the file is free again; the held scores are written");
    reportedLock_ = false;
    heldSince_ = {};
    for (const std::string& id : unlocked) {
        const AchievementInfo* info = achievements::Find(id);
        Log::Info("achievement unlocked: " + std::string(info ? info->title : id));
    }
    heldName_ = false;
    heldScores_.clear();
    heldUnlocks_.clear();
    heldGames_.clear();
    return true;
}

// Names each item that is given up in the log, then empties the store and resets the lock timing,
// so that a later lock is measured and reported afresh.
void LocalGameService::DropHeld(const std::string& why) {
    for (const auto& [key, held] : heldScores_)
        Log::Error("game service: the score " + std::to_string(held.score) + " on " + key.second +
                   " could not be kept in " + file_.string() + ": " + why);
    for (const auto& [id, date] : heldUnlocks_)
        Log::Error("game service: the achievement " + id + " could not be kept in " + file_.string() + ": " + why);
    for (const auto& [key, game] : heldGames_)
        Log::Error("game service: the record of a game with score " + std::to_string(game.first.score) +
                   " could not be kept in " + file_.string() + ": " + why);
    if (heldName_) Log::Error("game service: the name " + name_ + " could not be kept: " + why);
    heldName_ = false;
    heldScores_.clear();
    heldUnlocks_.clear();
    heldGames_.clear();
    reportedLock_ = false;
    heldSince_ = {};
}

std::vector<LocalGameService::Entry> LocalGameService::TopScores(std::string_view board, int limit) const {
    std::vector<Entry> out;
    if (!db_) return out;
    // Clamping in the query makes edited scores sort as they are shown: 1e12 counts as 2147483647,
    // and a score stored as text is left out. Of equal scores the earlier row comes first, and an
    // empty board name takes in all boards.
    Statement s(db_,
                "SELECT board, name, CAST(max(0, min(score, 2147483647)) AS INTEGER) AS shown, date FROM scores"
                " WHERE (?1 = '' OR board = ?1) AND typeof(score) IN ('integer', 'real')"
                " ORDER BY shown DESC, id ASC LIMIT ?2");
    s.Bind(1, board).Bind(2, static_cast<std::int64_t>(limit));
    while (s.Step() == SQLITE_ROW) out.push_back({s.Text(0), s.Text(1), s.Int(2), s.Text(3)});
    return out;
}

std::vector<std::pair<std::string, std::string>> LocalGameService::Unlocked() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (!db_) return out;
    // Dates written year first sort as text in the order of time.
    Statement s(db_, "SELECT id, date FROM achievements ORDER BY date, id");
    while (s.Step() == SQLITE_ROW) out.emplace_back(s.Text(0), s.Text(1));
    return out;
}

void LocalGameService::ShowLeaderboards(std::string_view board) {
    if (!db_) return;
    LeaderboardScreen* screen = world_.FindObjectOfType<LeaderboardScreen>();
    if (!screen) {
        Log::Warning("game service: this scene has no leaderboard screen");
        return;
    }
    std::vector<LeaderboardScreen::Entry> rows;
    bool bestMarked = false;
    for (const Entry& e : TopScores(board)) {
        // Rows come best first, so the first one under the player's name is that name's highest,
        // and only it is marked.
        const bool best = !bestMarked && e.name == name_;
        bestMarked = bestMarked || best;
        // The size is read before the row is added, so the first rank is 0 + 1 = 1; equal scores
        // still get different ranks.
        rows.push_back({static_cast<int>(rows.size()) + 1, e.name, e.score, e.date, best});
    }
    screen->Show(board.empty() ? "ALL BOARDS" : "LEADERBOARD", rows);
}

void LocalGameService::ShowAchievements() {
    if (!db_) return;
    AchievementsScreen* screen = world_.FindObjectOfType<AchievementsScreen>();
    if (!screen) {
        Log::Warning("game service: this scene has no achievements screen");
        return;
    }
    const auto unlocked = Unlocked();
    std::vector<AchievementsScreen::Entry> rows;
    // The built-in list decides the rows: an achievement not yet unlocked still shows, and an id
    // in the file that the list does not have is left out.
    for (const AchievementInfo& a : achievements::kAll) {
        AchievementsScreen::Entry e{std::string(a.title), std::string(a.description), false, {}};
        for (const auto& [id, date] : unlocked)
            if (id == a.id) {
                e.unlocked = true;
                e.date = date;
            }
        rows.push_back(std::move(e));
    }
    screen->Show(rows);
}

} // namespace bulwark
