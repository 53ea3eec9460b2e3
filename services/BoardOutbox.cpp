/*
 * Keeps scores and achievements for online boards in an SQLite file, so they outlast the process.
 * An item enters as 'queued' through Add, NextToSend hands out the oldest queued one, and SetState
 * records what became of it. Items and accounts belong to a server, so one file can hold several;
 * the player's name is shared by them all. Until Open succeeds db_ is null, and the other methods
 * answer with false or an empty result.
 */
#include "services/BoardOutbox.h"

#include "engine/DatabaseFile.h"
#include "engine/Log.h"
#include "engine/SqlStatement.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bulwark {

using engine::Log;

namespace {

// How long SQLite waits for another instance's lock before a statement fails, during the
// inspection and afterwards.
constexpr int kBusyTimeoutMs = 1000;

// One transaction: another instance on the same folder sees no tables or all of them,
// never a part (which it would take for another program's file and move aside).
constexpr const char* kSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS profile(id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS accounts(server TEXT PRIMARY KEY, player TEXT NOT NULL, token TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS outbox(seq INTEGER PRIMARY KEY, server TEXT NOT NULL, key TEXT NOT NULL,"
    " kind TEXT NOT NULL, board TEXT NOT NULL DEFAULT '', score INTEGER NOT NULL DEFAULT 0, replay BLOB,"
    " achievement TEXT NOT NULL DEFAULT '', state TEXT NOT NULL, reason TEXT NOT NULL DEFAULT '',"
    " UNIQUE(server, key));"
    "CREATE INDEX IF NOT EXISTS outbox_by_state ON outbox(server, state, seq);"
    "COMMIT;";
// Names every column of outbox, so it cannot be prepared on a file that lacks one; LIMIT 0 reads
// no rows. CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so a column added to
// kSchema and here makes older files fail this probe.
constexpr const char* kProbe = "SELECT seq, server, key, kind, board, score, replay, achievement, state, reason FROM outbox LIMIT 0";
// ItemOf reads these by position, so the two must change together.
constexpr const char* kColumns = "key, kind, board, score, replay, achievement, state, reason";

class Statement : public engine::SqlStatement {
public:
    Statement(sqlite3* db, const char* sql) : SqlStatement(db, sql, "online board") {}
    Statement(sqlite3* db, const std::string& sql) : SqlStatement(db, sql.c_str(), "online board") {}
};

BoardOutbox::Item ItemOf(const Statement& s) {
    BoardOutbox::Item item;
    item.key = s.Text(0);
    // Any kind other than "unlock" is read as a score.
    item.kind = s.Text(1) == "unlock" ? BoardOutbox::Kind::Unlock : BoardOutbox::Kind::Score;
    item.board = s.Text(2);
    item.score = s.Int(3);
    item.replay = s.Text(4);
    item.achievement = s.Text(5);
    item.state = s.Text(6);
    item.reason = s.Text(7);
    return item;
}

// The where text is pasted into the SQL, so it must be a constant from this code, while server and
// board are bound as values. Without an open file the list is empty, and a read that fails midway
// ends the list early.
std::vector<BoardOutbox::Item> Items(sqlite3* db, const std::string& where, const std::string& server,
                                     const std::string& board = {}) {
    std::vector<BoardOutbox::Item> out;
    if (!db) return out;
    Statement s(db, std::string("SELECT ") + kColumns + " FROM outbox WHERE server = ?1 AND " + where + " ORDER BY seq");
    s.Bind(1, server);
    // An unbound ?2 is NULL and equals nothing, so Unverified with an empty board name finds no
    // rows.
    if (!board.empty()) s.Bind(2, board);
    while (s.Step() == SQLITE_ROW) out.push_back(ItemOf(s));
    return out;
}

} // namespace

// Closing a null handle does nothing, so an outbox that was never opened needs no test.
BoardOutbox::~BoardOutbox() { sqlite3_close(db_); }

// Inspects the file, moves a foreign one aside, creates it with private permissions, then opens it
// and makes the tables. On failure db_ stays null and a later call can try again; once open,
// further calls return true at once.
bool BoardOutbox::Open(const std::filesystem::path& file, std::string& why) {
    using State = engine::DatabaseFile::State;
    if (db_) return true;
    std::error_code ec;
    // An error here is not reported by itself: without the folder, creating the file below fails
    // and gives the reason.
    if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path(), ec);
    const State state = engine::DatabaseFile::Inspect(file, 0, kProbe, kBusyTimeoutMs, why);
    if (state == State::Unusable) return false;
    if (state == State::NotOurs) {
        std::filesystem::path movedTo;
        std::string trouble;
        if (!engine::DatabaseFile::MoveAside(file, movedTo, trouble)) {
            why = "it is not the board's file (" + why + ") and could not be moved aside: " + trouble;
            return false;
        }
        Log::Error("online board: " + file.string() + " was not usable (" + why + "); moved it to " +
                   movedTo.string() + " and started a fresh one");
    }
    // Inspect's reason has been logged by now and must not reach the caller as a failure.
    why.clear();
    // Made for its owner alone before SQLite opens it (its journals take the same mode),
    // and an older file is brought to that.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // O_NOFOLLOW makes this fail when the file's own name is a symbolic link.
    if (fd < 0) {
        why = "cannot open " + file.string() + ": " + std::string(std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    // No SQLITE_OPEN_CREATE is needed: the file exists by now, and SQLite takes an empty file as a
    // new database.
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite may fall back to read-only and still report success, which is no use to an outbox
    // that has to write.
    if (rc == SQLITE_OK && sqlite3_db_readonly(db_, "main") == 1) rc = SQLITE_READONLY;
    char* message = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        engine::DatabaseFile::UseWriteAheadLog(db_);
        // FULL syncs at each commit, so an item that Add reported as kept should survive a power
        // cut, at the price of a slower write.
        rc = sqlite3_exec(db_, "PRAGMA synchronous = FULL;", nullptr, nullptr, &message);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, &message);
    }
    if (rc != SQLITE_OK) {
        // Copied before the close, since sqlite3_errmsg's text belongs to the connection. The
        // handle is null only when SQLite could not allocate it.
        why = message ? message : db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_free(message);
        // Needed even after a failed open, and it rolls back a kSchema transaction that stopped
        // halfway.
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

std::optional<BoardOutbox::Account> BoardOutbox::AccountFor(const std::string& server) const {
    if (!db_) return std::nullopt;
    Statement s(db_, "SELECT player, token FROM accounts WHERE server = ?1");
    if (s.Bind(1, server).Step() != SQLITE_ROW) return std::nullopt;
    return Account{s.Text(0), s.Text(1)};
}

// The first account stored for a server wins. If two instances register A and then B, the second
// insert does nothing and both read back A, so callers must go on with the returned account and
// not the one they passed.
std::optional<BoardOutbox::Account> BoardOutbox::KeepAccount(const std::string& server, const Account& account) {
    if (!db_) return std::nullopt;
    Statement s(db_, "INSERT INTO accounts(server, player, token) VALUES (?1, ?2, ?3) ON CONFLICT(server) DO NOTHING");
    if (s.Bind(1, server).Bind(2, account.player).Bind(3, account.token).Step() != SQLITE_DONE) return std::nullopt;
    return AccountFor(server);
}

// Matching the player as well spares an account that has meanwhile replaced this one. True means
// the statement ran, even if no row matched.
bool BoardOutbox::ForgetAccount(const std::string& server, const std::string& player) {
    if (!db_) return false;
    Statement s(db_, "DELETE FROM accounts WHERE server = ?1 AND player = ?2");
    return s.Bind(1, server).Bind(2, player).Step() == SQLITE_DONE;
}

std::string BoardOutbox::Name() const {
    if (!db_) return {};
    Statement s(db_, "SELECT name FROM profile WHERE id = 1");
    return s.Step() == SQLITE_ROW ? s.Text(0) : std::string();
}

// The table holds a single row with id 1, which later names overwrite.
bool BoardOutbox::SaveName(const std::string& name) {
    if (!db_) return false;
    Statement s(db_, "INSERT INTO profile(id, name) VALUES (1, ?1) ON CONFLICT(id) DO UPDATE SET name = excluded.name");
    return s.Bind(1, name).Step() == SQLITE_DONE;
}

// The key makes adding repeatable: a second item with the same server and key is ignored, the
// first row stays unchanged, and the result is still true. The item's own state and reason are not
// stored; a new row starts as 'queued'.
bool BoardOutbox::Add(const std::string& server, const Item& item) {
    const std::string what = item.kind == Kind::Score
                                 ? "the score " + std::to_string(item.score) + " on " + item.board
                                 : "the achievement " + item.achievement;
    if (!db_) {
        Log::Error("online board: " + what + " could not be kept: the board's file is not open");
        return false;
    }
    Statement s(db_,
                "INSERT OR IGNORE INTO outbox(server, key, kind, board, score, replay, achievement, state)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'queued')");
    s.Bind(1, server).Bind(2, item.key).Bind(3, item.kind == Kind::Unlock ? "unlock" : "score").Bind(4, item.board);
    s.Bind(5, item.score).BindBlob(6, item.replay).Bind(7, item.achievement);
    if (s.Step() == SQLITE_DONE) return true;
    Log::Error("online board: " + what + " could not be kept: " + sqlite3_errmsg(db_));
    return false;
}

// Only reads: the same item comes back until SetState moves it out of 'queued'.
std::optional<BoardOutbox::Item> BoardOutbox::NextToSend(const std::string& server) const {
    if (!db_) return std::nullopt;
    Statement s(db_, std::string("SELECT ") + kColumns +
                         " FROM outbox WHERE server = ?1 AND state = 'queued' ORDER BY seq LIMIT 1");
    if (s.Bind(1, server).Step() != SQLITE_ROW) return std::nullopt;
    return ItemOf(s);
}

std::vector<BoardOutbox::Item> BoardOutbox::Undecided(const std::string& server) const {
    return Items(db_, "kind = 'score' AND state = 'pending'", server);
}

// Wider than Undecided, as it includes scores still waiting to be sent, but limited to one board.
std::vector<BoardOutbox::Item> BoardOutbox::Unverified(const std::string& server, const std::string& board) const {
    return Items(db_, "kind = 'score' AND board = ?2 AND state IN ('queued', 'pending')", server, board);
}

// Counts unlocks in any state, so an achievement still queued is listed too.
std::vector<std::string> BoardOutbox::Unlocked(const std::string& server) const {
    std::vector<std::string> out;
    for (const Item& item : Items(db_, "kind = 'unlock'", server)) out.push_back(item.achievement);
    return out;
}

std::size_t BoardOutbox::CountWaiting(const std::string& server) const {
    if (!db_) return 0;
    Statement s(db_, "SELECT count(*) FROM outbox WHERE server = ?1 AND state = 'queued'");
    return s.Bind(1, server).Step() == SQLITE_ROW ? static_cast<std::size_t>(s.Int(0)) : 0;
}

std::string BoardOutbox::LatestBoard(const std::string& server) const {
    if (!db_) return {};
    Statement s(db_, "SELECT board FROM outbox WHERE server = ?1 AND kind = 'score' ORDER BY seq DESC LIMIT 1");
    return s.Bind(1, server).Step() == SQLITE_ROW ? s.Text(0) : std::string();
}

// Leaving 'queued' clears the replay, since a CASE without ELSE yields NULL. That is final: a row
// that went to 'pending' and back to 'queued' has no replay left. The reason is overwritten each
// time, and an unknown key still returns true.
bool BoardOutbox::SetState(const std::string& server, const std::string& key, const std::string& state,
                           const std::string& reason) {
    if (!db_) return false;
    Statement s(db_,
                "UPDATE outbox SET state = ?3, reason = ?4, replay = CASE WHEN ?3 = 'queued' THEN replay END"
                " WHERE server = ?1 AND key = ?2");
    return s.Bind(1, server).Bind(2, key).Bind(3, state).Bind(4, reason).Step() == SQLITE_DONE;
}

} // namespace bulwark
