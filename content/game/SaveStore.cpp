/*
 * Keeps one saved game in an SQLite database: a single row of game values and one row per saved
 * object, replaced together in one transaction. Load, Write and Erase all begin with Open, which
 * connects on first use, checks whose file it is, upgrades older formats and sets aside a file it
 * cannot read as a save. Load checks types, lengths and SavedGame::Check before it hands a game
 * out; a save that fails is moved away, and the next Open starts an empty one. With an empty path
 * the same code runs on a database in memory.
 */
#include "content/game/SaveStore.h"

#include "engine/DatabaseFile.h"
#include "engine/Log.h"
#include "engine/Paths.h"

#include <sqlite3.h>

#include <array>

namespace bulwark::content {

namespace fs = std::filesystem;
using engine::Log;

namespace {

// Used for the inspection and for the connection itself: a call that meets another instance's lock
// waits up to two seconds before it fails.
constexpr int kBusyTimeoutMs = 2000;
// The schema text repeats both numbers as literals, so changing a constant alone stops the build
// here. A new format also needs its own upgrade script and a step in Open.
static_assert(SaveStore::kApplicationId == 1115116359 && SaveStore::kVersion == 3, "keep kSchema in step");
// One transaction: another instance on the same folder sees no file of ours or a whole
// one, never our mark without its tables (which it would move aside as damaged).
constexpr const char* kSchema =
    "BEGIN IMMEDIATE;"
    "PRAGMA application_id = 1115116359;"
    "PRAGMA user_version = 3;"
    "CREATE TABLE IF NOT EXISTS game ("
    " id INTEGER PRIMARY KEY CHECK (id = 1), game_version TEXT NOT NULL, turn INTEGER NOT NULL,"
    " seed INTEGER NOT NULL, rules BLOB NOT NULL, score INTEGER NOT NULL, streak INTEGER NOT NULL,"
    " enemy_lives INTEGER NOT NULL, ball_count INTEGER NOT NULL, bonus_taken INTEGER NOT NULL,"
    " aim_w REAL NOT NULL, aim_x REAL NOT NULL, aim_y REAL NOT NULL, aim_z REAL NOT NULL,"
    " clock_time REAL NOT NULL, clock_unscaled REAL NOT NULL, clock_accumulator REAL NOT NULL,"
    " time_scale REAL NOT NULL, board TEXT NOT NULL, grid_x INTEGER NOT NULL, grid_y INTEGER NOT NULL,"
    " field_order BLOB NOT NULL, saved_at TEXT NOT NULL, blocks INTEGER NOT NULL DEFAULT 0,"
    " longest_volley INTEGER NOT NULL DEFAULT 0, game_id TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS objects ("
    " seq INTEGER PRIMARY KEY, kind INTEGER NOT NULL, x INTEGER NOT NULL, y INTEGER NOT NULL,"
    " health INTEGER NOT NULL, max_health INTEGER NOT NULL, px REAL NOT NULL, py REAL NOT NULL,"
    " pz REAL NOT NULL, tx REAL NOT NULL, ty REAL NOT NULL, tz REAL NOT NULL, move_t REAL NOT NULL);"
    "COMMIT;";
// Format 1 had no statistics counts: its save resumes with none counted before.
constexpr const char* kFromVersion1 =
    "BEGIN IMMEDIATE;"
    "ALTER TABLE game ADD COLUMN blocks INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE game ADD COLUMN longest_volley INTEGER NOT NULL DEFAULT 0;"
    "PRAGMA user_version = 2;"
    "COMMIT;";
// Format 2 had no game id: its game resumes under a new one.
constexpr const char* kFromVersion2 =
    "BEGIN IMMEDIATE;"
    "ALTER TABLE game ADD COLUMN game_id TEXT NOT NULL DEFAULT '';"
    "PRAGMA user_version = 3;"
    "COMMIT;";
// LIMIT 0 reads no rows, but the query cannot even be prepared when a table or column is missing.
// It names only columns that format 1 already had; with game_id in it, files of formats 1 and 2
// would fail the probe before they could be upgraded.
constexpr const char* kProbe = "SELECT g.field_order, o.move_t FROM game g, objects o LIMIT 0";
// This order is the contract between Load, which reads by position, and Write, which binds by
// position. A new column must take the same place in both and needs one more placeholder in Write.
// The id and saved_at are left out because Write supplies them itself and Load does not read them.
constexpr const char* kGameColumns =
    "game_version, turn, seed, rules, score, streak, enemy_lives, ball_count, bonus_taken, aim_w, aim_x, aim_y,"
    " aim_z, clock_time, clock_unscaled, clock_accumulator, time_scale, board, grid_x, grid_y, field_order, blocks,"
    " longest_volley, game_id";
// Bound and read by position too. seq is left out: Write puts it in front, and Load only sorts by
// it.
constexpr const char* kObjectColumns = "kind, x, y, health, max_health, px, py, pz, tx, ty, tz, move_t";

// Owns one prepared statement for the length of a scope. A failed prepare leaves stmt null, which
// the bool conversion reports and which finalizing accepts.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    explicit operator bool() const { return stmt != nullptr; }
};

// Reads one row's columns in order, strict about types: a column of another type than
// ours was written by someone else.
class Row {
public:
    explicit Row(sqlite3_stmt* s) : s_(s) {}
    // A mismatch is remembered while reading goes on, so a caller can read the whole row and ask
    // once at the end. Until then the values may be meaningless.
    bool ok() const { return ok_; }
    std::int64_t Int() {
        const int i = next_++;
        // The type is asked before the value is read, since SQLite would otherwise quietly
        // convert, turning the text "12" into the number 12.
        if (sqlite3_column_type(s_, i) != SQLITE_INTEGER) ok_ = false;
        return sqlite3_column_int64(s_, i);
    }
    std::int32_t Int32() {
        const std::int64_t v = Int();
        // A value such as 2147483648 marks the row as bad instead of wrapping round to a negative
        // number.
        if (v < INT32_MIN || v > INT32_MAX) ok_ = false;
        return static_cast<std::int32_t>(v);
    }
    double Real() {
        const int i = next_++;
        // A REAL column stores even a whole number such as 1 as floating point, so an integer
        // found here means the table was not made by kSchema.
        if (sqlite3_column_type(s_, i) != SQLITE_FLOAT) ok_ = false;
        return sqlite3_column_double(s_, i);
    }
    // Loses nothing for values that Write stored from a float, because a double holds each of them
    // exactly.
    float Float() { return static_cast<float>(Real()); }
    std::string Text() {
        const int i = next_++;
        if (sqlite3_column_type(s_, i) != SQLITE_TEXT) ok_ = false;
        // The text is fetched before its length, so that the byte count belongs to the UTF-8 form.
        // The explicit length also keeps any zero bytes inside the text.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, i))) : std::string();
    }
    std::basic_string<unsigned char> Blob() {
        const int i = next_++;
        if (sqlite3_column_type(s_, i) != SQLITE_BLOB) ok_ = false;
        // SQLite returns null for a blob of length zero, which becomes an empty string here and
        // not an error.
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s_, i));
        return p ? std::basic_string<unsigned char>(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, i)))
                 : std::basic_string<unsigned char>();
    }

private:
    sqlite3_stmt* s_;
    int next_ = 0;
    bool ok_ = true;
};

// Binds values to one statement's parameters in order.
class Binder {
public:
    explicit Binder(sqlite3_stmt* s) : s_(s) {}
    // SQLite numbers parameters from 1, hence the increment before use; Row counts its columns
    // from 0.
    Binder& Int(std::int64_t v) { return Done(sqlite3_bind_int64(s_, ++next_, v)); }
    // SQLite binds a NaN as NULL, which the NOT NULL columns refuse, so a game holding one fails
    // to save and the previous save stays.
    Binder& Real(double v) { return Done(sqlite3_bind_double(s_, ++next_, v)); }
    Binder& Text(const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive the
        // call.
        return Done(sqlite3_bind_text(s_, ++next_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    Binder& Blob(const std::basic_string<unsigned char>& v) {
        return Done(sqlite3_bind_blob(s_, ++next_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    // Skips the step when an earlier bind failed. The reset and the cleared counters make the
    // binder ready for the next row, so one prepared insert serves all objects.
    bool Run() {
        if (rc_ == SQLITE_OK) rc_ = sqlite3_step(s_) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        sqlite3_reset(s_);
        next_ = 0;
        const bool ok = rc_ == SQLITE_OK;
        rc_ = SQLITE_OK;
        return ok;
    }

private:
    Binder& Done(int rc) {
        // Keeps the first error; a later bind that succeeds must not hide it.
        if (rc_ == SQLITE_OK) rc_ = rc;
        return *this;
    }
    sqlite3_stmt* s_;
    int next_ = 0;
    int rc_ = SQLITE_OK;
};

// Writes each word with its low byte first, whatever the machine's own order: 0x11223344 becomes
// 44 33 22 11. Load expects exactly 16 bytes, four words of four.
std::basic_string<unsigned char> RulesBytes(const engine::Random::State& s) {
    std::basic_string<unsigned char> b;
    for (std::uint32_t word : s)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(word >> (8 * i)));
    return b;
}

// Two bytes per index, low byte first: 300 is stored as 44, 1 and read back as 44 + 1 * 256.
// Higher bits are dropped, so an index must lie between 0 and 65535; a field of 15 x 21 = 315
// cells is well within that.
std::basic_string<unsigned char> OrderBytes(const std::vector<std::int32_t>& order) {
    std::basic_string<unsigned char> b;
    b.reserve(order.size() * 2);
    for (std::int32_t i : order) {
        b.push_back(static_cast<unsigned char>(i));
        b.push_back(static_cast<unsigned char>(i >> 8));
    }
    return b;
}

} // namespace

// Only remembers the path; the disk is not touched before the first Open.
SaveStore::SaveStore(fs::path file) : file_(std::move(file)) {}

SaveStore::~SaveStore() { Close(); }

// The null pointer is what tells Open to connect again. For a database in memory, closing also
// discards the save.
void SaveStore::Close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Runs the statements of sql in order and stops at the first that fails. A transaction opened by
// then stays open, so the caller has to roll back or close.
bool SaveStore::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    Log::Error("saved game: " + file_.string() + ": " + (message ? message : sqlite3_errmsg(db_)));
    sqlite3_free(message);
    return false;
}

// Cheap to call every time: a live connection returns at once. Each failure leaves db_ null, so
// the next call starts from the beginning.
bool SaveStore::Open() {
    if (db_) return true;
    if (file_.empty()) {
        if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
            !Exec(kSchema)) {
            Close();
            return false;
        }
        return true;
    }
    if (file_.has_parent_path() && !engine::Paths::EnsureDir(file_.parent_path())) return false;
    using State = engine::DatabaseFile::State;
    std::string why;
    // Done before the file is opened for writing, so a file that turns out not to be ours is moved
    // with its contents unchanged.
    const State state = engine::DatabaseFile::Inspect(file_, kApplicationId, kProbe, kBusyTimeoutMs, why);
    if (state == State::Unusable) {
        // Tried again at every turn (a lock passes), told once.
        if (!reportedUnusable_)
            Log::Error("saved game: cannot use " + file_.string() + ": " + why + "; games are not saved");
        reportedUnusable_ = true;
        return false;
    }
    if (state == State::NotOurs && !SetAside(why)) return false;  // could not be moved: left alone
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        Log::Error("saved game: cannot open " + file_.string() + ": " + sqlite3_errmsg(db_));
        // SQLite usually hands back a connection even when opening fails. It must be closed, or
        // the db_ test at the top would take it for a working one; the error text is read from it
        // first.
        Close();
        return false;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // A new database reports 0, which matters only if the file was found to be ours.
    int found = 0;
    {
        // The inner scope finalizes this statement before the upgrade scripts run or SetAside
        // closes the connection.
        Statement version(db_, "PRAGMA user_version");
        if (version && sqlite3_step(version.stmt) == SQLITE_ROW) found = sqlite3_column_int(version.stmt, 0);
    }
    if (state == State::Ours && found >= 1 && found < kVersion) {
        // Format 1 runs both scripts, format 2 only the second. If one fails, Close drops its open
        // transaction and the file stays at the last format that was committed, from which the
        // next Open carries on.
        if ((found == 1 && !Exec(kFromVersion1)) || !Exec(kFromVersion2)) {
            Close();
            return false;
        }
        found = kVersion;
    }
    if (state == State::Ours && found != kVersion) {
        if (!SetAside(found > kVersion ? "saved by a newer version (format " + std::to_string(found) + ")"
                                       : "an unknown format " + std::to_string(found)))
            return false;
        // The old file is out of the way now, so this second pass finds none and creates a new
        // one.
        return Open();
    }
    if (!engine::DatabaseFile::UseWriteAheadLog(db_))
        Log::Warning("saved game: write-ahead log unavailable for " + file_.string() + ", using a rollback journal");
    // NORMAL: with the write-ahead log a commit survives the program's crash or kill;
    // only the OS going down may lose the last turns, never the file. FULL's sync of every
    // turn would stall the frame that saves it for milliseconds.
    // A turn adds a few pages to the log: folded back every 100 pages and then cut to
    // 256 KiB, it stays small on the player's disk.
    if (!Exec("PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 100; PRAGMA journal_size_limit = 262144") ||
        (state != State::Ours && !Exec(kSchema))) {
        // Closing also undoes a schema transaction that stopped halfway, so the next Open does not
        // meet half the tables.
        Close();
        return false;
    }
    return true;
}

// True means a new save can be started in the old one's place; false means the file is still there
// and must not be written to. The connection is closed first so that this process does not hold
// the file open while it is moved.
bool SaveStore::SetAside(const std::string& why) {
    Close();
    if (file_.empty()) {
        Log::Error("saved game: the save cannot be read (" + why + "); a new game starts instead");
        return true;
    }
    std::string trouble;
    fs::path to;
    if (!engine::DatabaseFile::MoveAside(file_, to, trouble)) {
        Log::Error("saved game: " + file_.string() + " cannot be read (" + why + ") and " + trouble +
                   "; games are not saved");
        return false;
    }
    // The move can succeed and still have something to report, which is logged apart from the
    // reason for moving.
    if (!trouble.empty()) Log::Error("saved game: " + trouble);
    movedAside_ = to;
    Log::Error("saved game: " + file_.string() + " cannot be read (" + why + "); moved it to " + to.string() +
               "; a new game starts instead");
    return true;
}

// Any problem found while reading ends up as text in why, and later steps run only while it is
// empty. Both statements live in inner scopes, so they are finalized before SetAside closes the
// connection.
std::optional<SavedGame> SaveStore::Load() {
    if (!Open()) return std::nullopt;
    std::string why;
    SavedGame g;
    {
        Statement game(db_, std::string("SELECT ") + kGameColumns + " FROM game WHERE id = 1");
        if (!game) {
            why = sqlite3_errmsg(db_);
        } else {
            const int rc = sqlite3_step(game.stmt);
            // No row means no saved game, as in a new or erased database; the file is fine and
            // stays where it is.
            if (rc == SQLITE_DONE) return std::nullopt;
            if (rc != SQLITE_ROW) {
                why = sqlite3_errmsg(db_);
            } else {
                Row r(game.stmt);
                g.gameVersion = r.Text();
                g.turn = r.Int32();
                // SQLite integers are signed, so Write stores the seed's bits as they are: a seed
                // with all 64 bits set is saved as -1 and comes back unchanged.
                g.gameSeed = static_cast<std::uint64_t>(r.Int());
                // Read here to keep the column order, but decoded only after its length has been
                // checked.
                const auto rules = r.Blob();
                g.score = r.Int32();
                g.streak = r.Int32();
                g.enemyLives = r.Int32();
                g.ballCount = r.Int32();
                g.bonusTaken = r.Int() != 0;
                g.aim.w = r.Float();
                g.aim.x = r.Float();
                g.aim.y = r.Float();
                g.aim.z = r.Float();
                g.clock.time = r.Real();
                g.clock.unscaledTime = r.Real();
                g.clock.accumulator = r.Float();
                g.clock.timeScale = r.Float();
                g.board = r.Text();
                g.gridX = r.Int32();
                g.gridY = r.Int32();
                const auto order = r.Blob();
                g.blocksDestroyed = r.Int32();
                g.longestVolley = r.Int32();
                g.gameId = r.Text();
                if (!r.ok()) why = "a value of the wrong type";
                else if (rules.size() != 16 || order.size() % 2) why = "a value of the wrong length";
                // Testing why in the loop condition keeps a blob of the wrong length from being
                // indexed at all.
                for (std::size_t i = 0; why.empty() && i < 4; ++i)
                    g.rules[i] = static_cast<std::uint32_t>(rules[4 * i]) | static_cast<std::uint32_t>(rules[4 * i + 1]) << 8 |
                                 static_cast<std::uint32_t>(rules[4 * i + 2]) << 16 |
                                 static_cast<std::uint32_t>(rules[4 * i + 3]) << 24;
                for (std::size_t i = 0; why.empty() && i + 1 < order.size(); i += 2)
                    g.fieldOrder.push_back(order[i] | order[i + 1] << 8);
            }
        }
    }
    if (why.empty()) {
        // Write numbers the objects from 0, so sorting by seq gives them back in the order they
        // were saved.
        Statement objects(db_, std::string("SELECT ") + kObjectColumns + " FROM objects ORDER BY seq");
        // A failed prepare counts as an error code: the loop is skipped and the check after it
        // fills in the reason.
        int rc = objects ? sqlite3_step(objects.stmt) : SQLITE_ERROR;
        for (; rc == SQLITE_ROW && why.empty(); rc = sqlite3_step(objects.stmt)) {
            Row r(objects.stmt);
            SavedObject o;
            o.kind = static_cast<SavedObject::Kind>(r.Int32());
            o.x = r.Int32();
            o.y = r.Int32();
            o.health = r.Int32();
            o.maxHealth = r.Int32();
            // Braces evaluate their values from left to right, so x, y and z take their columns in
            // order; arguments in parentheses would not promise that.
            o.position = {r.Float(), r.Float(), r.Float()};
            o.target = {r.Float(), r.Float(), r.Float()};
            o.moveT = r.Float();
            if (!r.ok()) why = "an object with a value of the wrong type";
            g.objects.push_back(o);
            // Bounds the list while it is being read: with 315 cells, the 316th object ends the
            // loop, however many rows a damaged table holds.
            if (g.objects.size() > g.fieldOrder.size()) why = "more objects than cells";
        }
        // Tells the normal end of the rows from a read that broke off, which would otherwise pass
        // for a shorter list.
        if (why.empty() && rc != SQLITE_DONE) why = sqlite3_errmsg(db_);
    }
    if (why.empty()) why = g.Check();
    if (!why.empty()) {
        // The result is not needed: moved or not, there is no game to return.
        SetAside(why);
        return std::nullopt;
    }
    return g;
}

// Replaces the whole save or leaves the previous one as it was. BEGIN IMMEDIATE takes the write
// lock at once, so a busy database is noticed before anything is deleted.
bool SaveStore::Write(const SavedGame& g) {
    if (!Open()) return false;
    if (!Exec("BEGIN IMMEDIATE")) return false;
    bool ok = Exec("DELETE FROM objects");
    {
        Statement insert(db_, std::string("INSERT INTO objects (seq, ") + kObjectColumns +
                                  ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        ok = ok && insert;
        Binder b(insert.stmt);
        std::int64_t seq = 0;
        for (const SavedObject& o : g.objects) {
            if (!ok) break;
            ok = b.Int(seq++).Int(static_cast<std::int32_t>(o.kind)).Int(o.x).Int(o.y).Int(o.health).Int(o.maxHealth)
                     .Real(o.position.x).Real(o.position.y).Real(o.position.z)
                     .Real(o.target.x).Real(o.target.y).Real(o.target.z).Real(o.moveT)
                     .Run();
        }
    }
    if (ok) {
        // The id is fixed at 1, the only one the table allows, so this replaces the previous
        // game's row. SQLite itself fills in saved_at, in UTC.
        Statement insert(db_, std::string("INSERT OR REPLACE INTO game (id, ") + kGameColumns +
                                  ", saved_at) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                                  " strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))");
        ok = insert && Binder(insert.stmt)
                           .Text(g.gameVersion).Int(g.turn).Int(static_cast<std::int64_t>(g.gameSeed))
                           .Blob(RulesBytes(g.rules)).Int(g.score).Int(g.streak).Int(g.enemyLives).Int(g.ballCount)
                           .Int(g.bonusTaken ? 1 : 0).Real(g.aim.w).Real(g.aim.x).Real(g.aim.y).Real(g.aim.z)
                           .Real(g.clock.time).Real(g.clock.unscaledTime).Real(g.clock.accumulator)
                           .Real(g.clock.timeScale).Text(g.board).Int(g.gridX).Int(g.gridY)
                           .Blob(OrderBytes(g.fieldOrder)).Int(g.blocksDestroyed).Int(g.longestVolley)
                           .Text(g.gameId).Run();
    }
    // COMMIT can fail as well, and then takes the same way out as a failed insert.
    if (ok && Exec("COMMIT")) return true;
    // Logged before the rollback, which would replace the connection's error message with its own.
    Log::Error("saved game: the turn could not be saved to " + file_.string() + ": " + sqlite3_errmsg(db_));
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// Empties both tables but keeps the file and its format, so the next Load finds no row and reports
// no saved game.
bool SaveStore::Erase() {
    if (!Open()) return false;
    if (Exec("BEGIN IMMEDIATE; DELETE FROM objects; DELETE FROM game; COMMIT;")) return true;
    // Ends the transaction if a delete or the commit failed. If BEGIN itself failed there is none
    // to end, and the rollback's error is ignored.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

} // namespace bulwark::content
