/*
 * Turns each set, raise, addition or removal into a Change and, unless some are held already, runs
 * it at once. SQLITE_DONE ends the write, a busy code sends the Change to Hold, and other codes
 * are logged as failures. Held changes sit in held_, at most one per key, beside a flag for a
 * pending delete of everything; Flush writes them in one transaction. The getters and HasKey look
 * there first and then in the database. With recording on, writes also go to a log that Replay can
 * run on another store.
 */
#include "engine/PreferenceStore.h"

#include "engine/DatabaseFile.h"
#include "engine/Log.h"
#include "engine/Paths.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace bulwark::engine {

namespace fs = std::filesystem;

namespace {

// Marks a file as one of our stores ("BwkP"); a file without it is not ours to change.
constexpr std::int32_t kApplicationId = 0x42776B50;
constexpr int kSchemaVersion = 1;
// Opening and closing may wait for another process; a write during play may not.
// Opening waits longest: instances started together take turns at the file, and giving
// up there would mean running on without preferences.
constexpr int kOpenBusyTimeoutMs = 10000;
constexpr int kBusyTimeoutMs = 2000;
// In force once OpenFile has succeeded: a write that meets a lock gives up after about two
// milliseconds and is held.
constexpr int kFrameBusyTimeoutMs = 2;

// Callers add in 64 bits and clamp last: 2147483647 + 1 arrives as 2147483648 and leaves as
// 2147483647, where a 32-bit sum would overflow.
std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The low byte of an extended result code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and
// 517 & 0xff is 5, SQLITE_BUSY.
bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// These numbers are stored in the type column, and the raise and add statements spell kInt as a
// literal 1, so they cannot be renumbered.
enum Type : int { kInt = 1, kFloat = 2, kText = 3 };

// BEGIN IMMEDIATE takes the write lock first, so processes creating the same file do it in turn,
// and table and marks appear together. IF NOT EXISTS lets OpenCopy run this over a table that is
// already there. The value column has no declared type, so SQLite keeps integers, floats and texts
// as they were bound.
constexpr const char* kSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS prefs("
    "  key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
    "PRAGMA application_id = 1115122512;"
    "PRAGMA user_version = 1;"
    "COMMIT;";
static_assert(kApplicationId == 1115122512 && kSchemaVersion == 1, "keep kSchema in step");

// For log lines only in this code; a quote inside the key is not escaped. SQL gets its keys as
// bound parameters.
std::string Quoted(std::string_view key) {
    std::string q;
    q.reserve(key.size() + 2);
    q.append(1, '\'').append(key).append(1, '\'');
    return q;
}

std::string ErrorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// sqlite3_bind_text binds NULL for a null pointer; an empty view must still be a text.
int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // SQLITE_STATIC means SQLite keeps the pointer without copying, so the text must outlive the
    // step. StatementReset drops the pointer before the caller's text can go away.
    return sqlite3_bind_text64(stmt, index, text.data() ? text.data() : "", text.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
}

// Leaves a statement ready for its next use, whichever way the call returns.
struct StatementReset {
    sqlite3_stmt* stmt;
    ~StatementReset() {
        // A stepped statement that is not reset can keep its read transaction, and so its lock,
        // open.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

} // namespace

// Owns one connection and its statements. The open methods fill a local Db and move it into db_
// once every required step has succeeded, so an early return closes whatever was opened.
struct PreferenceStore::Db {
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* has = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    sqlite3_stmt* raise = nullptr;
    sqlite3_stmt* add = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    // Empty for memory stores, which is how IsPersistent tells them from files.
    fs::path file;

    ~Db() {
        // Statements go first, because sqlite3_close refuses with SQLITE_BUSY while any are left.
        // Those that Prepare did not reach are null, which sqlite3_finalize ignores.
        for (sqlite3_stmt* stmt : {get, put, has, remove, removeAll, raise, add, begin, commit, rollback})
            sqlite3_finalize(stmt);
        if (db && sqlite3_close(db) != SQLITE_OK) {
            Log::Error("preference store: closing failed: " + ErrorText(db));
            sqlite3_close_v2(db);
        }
    }

    bool Exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
        Log::Error(std::string("preference store: ") + (message ? message : ErrorText(db)) + " (" +
                   (file.empty() ? std::string("memory") : file.string()) + ")");
        sqlite3_free(message);
        // A script that fails after its own BEGIN, as kSchema can, would leave the transaction
        // open. With none open this ROLLBACK fails too, and its result is ignored.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

    // Runs a statement without bindings to its end; SQLite's result code.
    static int Run(sqlite3_stmt* stmt) {
        // The code comes from the step: sqlite3_reset returns SQLITE_OK after a success, while
        // callers compare with SQLITE_DONE.
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc;
    }

    bool Prepare() {
        // The WHERE in raise makes a losing value change no row, which RaiseInt sees through
        // sqlite3_changes: with 40 stored, 30 changes nothing and 50 is written. In add, a missing
        // row or one of another type takes the delta itself; otherwise the sum is clamped inside
        // the statement, so 2147483600 + 100 is stored as 2147483647.
        struct {
            sqlite3_stmt** stmt;
            const char* sql;
        } const statements[] = {
            {&get, "SELECT type, value FROM prefs WHERE key = ?1"},
            {&put, "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                   "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
            {&has, "SELECT 1 FROM prefs WHERE key = ?1"},
            {&remove, "DELETE FROM prefs WHERE key = ?1"},
            {&removeAll, "DELETE FROM prefs"},
            {&raise, "INSERT INTO prefs(key, type, value) VALUES(?1, 1, ?2) "
                     "ON CONFLICT(key) DO UPDATE SET type = 1, value = excluded.value "
                     "WHERE prefs.type != 1 OR typeof(prefs.value) != 'integer' OR prefs.value < excluded.value"},
            {&add, "INSERT INTO prefs(key, type, value) VALUES(?1, 1, ?2) "
                   "ON CONFLICT(key) DO UPDATE SET type = 1, value = CASE "
                   "WHEN prefs.type = 1 AND typeof(prefs.value) = 'integer' "
                   "THEN max(-2147483648, min(2147483647, prefs.value + excluded.value)) "
                   "ELSE excluded.value END RETURNING value"},
            {&begin, "BEGIN IMMEDIATE"},
            {&commit, "COMMIT"},
            {&rollback, "ROLLBACK"},
        };
        for (const auto& s : statements) {
            if (sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr) != SQLITE_OK) {
                Log::Error("preference store: cannot prepare statements: " + ErrorText(db));
                return false;
            }
        }
        return true;
    }
};

PreferenceStore::PreferenceStore() = default;
PreferenceStore::~PreferenceStore() { Close(); }

// Closing first writes the old store's held changes to the old file, before held_ could be mixed
// up with the new one.
bool PreferenceStore::Open(const fs::path& file) {
    Close();
    if (file == ":memory:") return OpenMemory();
    if (OpenFile(file)) return true;
    Log::Error("preference store: using a memory store instead of " + file.string() +
               "; preferences will not be kept after exit");
    OpenMemory();
    return false;
}

bool PreferenceStore::OpenFile(const fs::path& file) {
    // A bare file name has no parent path and needs no folder.
    if (file.has_parent_path() && !Paths::EnsureDir(file.parent_path())) return false;

    using State = DatabaseFile::State;
    std::string why;
    // The probe asks for no rows but names all three columns, so it cannot be prepared against a
    // prefs table that lacks one of them.
    const State state =
        DatabaseFile::Inspect(file, kApplicationId, "SELECT key, type, value FROM prefs LIMIT 0", kOpenBusyTimeoutMs, why);
    if (state == State::Unusable) {
        Log::Error("preference store: cannot use " + file.string() + ": " + why);
        return false;
    }
    if (state == State::NotOurs) {
        fs::path movedTo;
        std::string trouble;
        const bool moved = DatabaseFile::MoveAside(file, movedTo, trouble);
        if (!trouble.empty()) Log::Error("preference store: " + trouble);
        // Without the move the old file is still in place, and going on would write our schema
        // into it. Giving up here makes Open fall back to memory.
        if (!moved) return false;
        Log::Error("preference store: " + file.string() + " is not a usable preference store (" + why +
                   "); moved it to " + movedTo.string() + " and started a fresh store");
    }

    auto db = std::make_unique<Db>();
    db->file = file;
    // SQLite usually hands back a handle even when opening fails; ErrorText reads it and the Db
    // destructor closes it.
    if (sqlite3_open_v2(file.c_str(), &db->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        Log::Error("preference store: cannot open " + file.string() + ": " + ErrorText(db->db));
        return false;
    }
    // The long wait covers the journal switch and the schema, where another starting instance may
    // hold the lock. It is cut to the short one below, just before play begins to use the store.
    sqlite3_busy_timeout(db->db, kOpenBusyTimeoutMs);
    // WAL keeps each commit to one synced append; FULL syncs it before the write returns.
    if (!DatabaseFile::UseWriteAheadLog(db->db))
        Log::Warning("preference store: write-ahead log unavailable for " + file.string() + ", using a rollback journal");
    if (!db->Exec("PRAGMA synchronous = FULL")) return false;
    // A file that is already ours has the table and the marks, so a normal start skips this write.
    if (state != State::Ours && !db->Exec(kSchema)) return false;
    if (!db->Prepare()) return false;
    sqlite3_busy_timeout(db->db, kFrameBusyTimeoutMs);
    db_ = std::move(db);
    return true;
}

// Leaves db_ as it was on failure. Its callers arrive with db_ empty, so there a failure means no
// store at all.
bool PreferenceStore::OpenMemory() {
    auto db = std::make_unique<Db>();
    if (sqlite3_open_v2(":memory:", &db->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        !db->Exec(kSchema) || !db->Prepare()) {
        Log::Error("preference store: cannot create a memory store: " + ErrorText(db->db));
        return false;
    }
    db_ = std::move(db);
    return true;
}

// The last chance for held changes, hence the longer wait. Held state is cleared even when Flush
// fails, so it cannot reach the next store. The recording flag and the recorded writes are kept,
// so TakeWrites still works after closing.
void PreferenceStore::Close() {
    if (db_ && HasHeldChanges()) {
        sqlite3_busy_timeout(db_->db, kBusyTimeoutMs);
        if (!Flush())
            Log::Error("preference store: " + db_->file.string() +
                       " stayed locked by another program; the changes held since then are lost");
    }
    held_.clear();
    clearAllHeld_ = false;
    reportedLock_ = false;
    db_.reset();
}

bool PreferenceStore::IsPersistent() const { return db_ && !db_->file.empty(); }

fs::path PreferenceStore::File() const { return db_ ? db_->file : fs::path{}; }

// Null only when even a memory store cannot be created; callers then return a default or a
// failure.
PreferenceStore::Db* PreferenceStore::Ready() {
    if (!db_) OpenMemory();
    return db_.get();
}

template <class OnRow>
bool PreferenceStore::Lookup(std::string_view key, OnRow&& onRow) {
    // A missing row returns false without a log line. onRow gets the stored type and the statement
    // standing on the row; the statement is reset on return, so onRow must copy what it wants to
    // keep.
    Db* d = Ready();
    if (!d) return false;
    StatementReset reset{d->get};
    int rc = BindText(d->get, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(d->get);
    if (rc == SQLITE_ROW) return onRow(sqlite3_column_int(d->get, 0), d->get);
    if (rc != SQLITE_DONE) Log::Error("preference store: cannot read " + Quoted(key) + ": " + ErrorText(d->db));
    return false;
}

// DeleteAll empties held_ before it sets the flag, so a change found while cleared is true was
// made after the delete and outranks it. The pointer is into held_ and ends with that entry.
const PreferenceStore::Change* PreferenceStore::Held(std::string_view key, bool& cleared) const {
    cleared = clearAllHeld_;
    auto it = held_.find(key);
    return it == held_.end() ? nullptr : &it->second;
}

// SQLITE_DONE is the one success code. It neither logs nor retries, which leaves callers free to
// hold a busy change or drop a failed one.
int PreferenceStore::Apply(Db& d, std::string_view key, const Change& c, std::int64_t* sum) {
    using Kind = Change::Kind;
    sqlite3_stmt* stmt = c.kind == Kind::Remove ? d.remove : c.kind == Kind::Raise ? d.raise : c.kind == Kind::Add ? d.add : d.put;
    StatementReset reset{stmt};
    int rc = BindText(stmt, 1, key);
    if (c.kind == Change::Kind::Raise || c.kind == Change::Kind::Add) {
        // Raise and Add bind no type, as their SQL writes it as a literal.
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 2, c.i);
    } else if (c.kind == Change::Kind::Put) {
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 2, c.type);
        if (rc == SQLITE_OK) {
            // A NaN goes in as NULL with the float type beside it, and GetFloat turns that pair
            // back into NaN.
            if (c.type == kInt) rc = sqlite3_bind_int(stmt, 3, c.i);
            else if (c.type == kFloat) rc = std::isnan(c.f) ? sqlite3_bind_null(stmt, 3) : sqlite3_bind_double(stmt, 3, c.f);
            else rc = BindText(stmt, 3, c.text);
        }
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {  // the sum an Add returns; the write is done once stepped to the end
        if (sum) *sum = sqlite3_column_int64(stmt, 0);
        rc = sqlite3_step(stmt);
    }
    return rc;
}

void PreferenceStore::ReportLock() {
    if (!reportedLock_)
        Log::Warning("preference store: " + db_->file.string() +
                     " is locked by another program; keeping changes in memory until it is free");
    reportedLock_ = true;
}

// Folds the new change into the one held for the same key. Flush walks held_ in key order rather
// than in the order of writing; the result is the same because keys are independent and each key's
// history is already one Change.
void PreferenceStore::Hold(std::string_view key, Change change) {
    ReportLock();
    auto it = held_.find(key);
    if (it == held_.end()) {
        held_.emplace(std::string(key), std::move(change));
        return;
    }
    Change& was = it->second;
    using Kind = Change::Kind;
    // Two additions stay an addition, so +5 and +3 are held as +8 and still build on whatever the
    // file contains when they are written.
    if (change.kind == Kind::Add && was.kind == Kind::Add) {
        was.i = Clamp32(std::int64_t{was.i} + change.i);
        return;
    }
    // An addition meeting another kind of change (or a raise meeting an addition) becomes
    // a plain write of what this process reads once both are applied.
    if (change.kind == Kind::Add || (change.kind == Kind::Raise && was.kind == Kind::Add)) {
        // Must run while the old change is still in held_, because GetInt includes it. Held Put 10
        // and then Add 5 reads 10 and becomes Put 15. A file value of 7 with held Add 2 and then
        // Raise 12 reads 9 and becomes Put 12.
        const std::int32_t now = GetInt(key, 0);
        change.i = change.kind == Kind::Add ? Clamp32(std::int64_t{now} + change.i) : std::max(now, change.i);
        change.kind = Kind::Put;
        change.type = kInt;
        was = std::move(change);
        return;
    }
    // A raise over a held value becomes a plain write of the higher one; over a held
    // removal it is a plain write.
    if (change.kind == Change::Kind::Raise && was.kind != Change::Kind::Remove) {
        // Raise 20 over held Raise 10 stays a Raise with 20, so the file's value is still compared
        // later; over held Put 10 it becomes Put 20. A held text or float has no integer to
        // compare with and is replaced.
        if (was.type == kInt || was.kind == Change::Kind::Raise) change.i = std::max(change.i, was.i);
        if (was.kind == Change::Kind::Put) change.kind = Change::Kind::Put;
    } else if (change.kind == Change::Kind::Raise) {
        // Kept as a raise it would lose to the value being removed: with 50 in the file, a held
        // removal and then Raise 10 must end at 10.
        change.kind = Change::Kind::Put;
    }
    // A Put or Remove arrives here unchanged and replaces whatever was held.
    was = std::move(change);
}

// The common path of the setters and DeleteKey. True means committed or accepted for holding.
bool PreferenceStore::Write(std::string_view key, Change change) {
    Db* d = Ready();
    if (!d) return false;
    // Copied into the log first, because Hold below takes the change by move.
    if (recording_) Record(key, change);
    if (!HasHeldChanges()) {
        const int rc = Apply(*d, key, change);
        if (rc == SQLITE_DONE) return true;
        if (!IsBusy(rc)) {
            Log::Error("preference store: cannot " + std::string(change.kind == Change::Kind::Remove ? "delete " : "write ") +
                       Quoted(key) + ": " + ErrorText(d->db));
            return false;
        }
    }
    // Changes held already go first: this one joins them, in order.
    Hold(key, std::move(change));
    // Tries at once, since the lock may have gone in the meantime; if not, the change waits for a
    // later Flush.
    Flush();
    return true;
}

bool PreferenceStore::Flush() {
    if (!HasHeldChanges()) return true;
    Db* d = db_.get();
    if (!d) return false;
    // BEGIN IMMEDIATE asks for the write lock up front, so a locked file normally shows here,
    // before any change has been applied.
    if (int rc = Db::Run(d->begin); rc != SQLITE_DONE) {
        if (!IsBusy(rc)) Log::Error("preference store: cannot write the held changes: " + ErrorText(d->db));
        return false;
    }
    int rc = SQLITE_DONE;
    // The delete goes before the loop because everything in held_ was written after it; the other
    // order would erase those changes.
    if (clearAllHeld_) rc = Db::Run(d->removeAll);
    for (auto it = held_.begin(); rc == SQLITE_DONE && it != held_.end(); ++it) rc = Apply(*d, it->first, it->second);
    if (rc == SQLITE_DONE) rc = Db::Run(d->commit);
    if (rc != SQLITE_DONE) {
        // Fetched before the rollback, which replaces the connection's error text.
        const std::string why = ErrorText(d->db);
        Db::Run(d->rollback);
        // The rollback undid the whole batch, so the held changes stay complete and can be applied
        // again from the start.
        if (IsBusy(rc)) return false;
        // Not a lock: retrying would fail the same way every frame.
        Log::Error("preference store: cannot write the held changes: " + why + "; they are lost");
    } else if (reportedLock_) {
        Log::Info("preference store: the file is free again; the held changes are written");
    }
    // Also reached after a failure that is not a lock, so true says that nothing is held, not that
    // everything was written.
    held_.clear();
    clearAllHeld_ = false;
    reportedLock_ = false;
    return true;
}

// Follows what the file will hold after Flush. With 40 in the file, a held Raise 50 reads 50 and a
// held Add 5 reads 45.
int PreferenceStore::GetInt(std::string_view key, int def) {
    bool cleared = false;
    if (const Change* c = Held(key, cleared)) {
        if (c->kind == Change::Kind::Remove || c->type != kInt) return def;
        // After a held DeleteAll the file's value no longer counts, so a raise or addition stands
        // alone.
        if (c->kind == Change::Kind::Put || cleared) return c->i;
        // A held raise or addition: combined with the file's value.
    } else if (cleared) {
        return def;
    }
    int result = def;
    bool found = false;
    Lookup(key, [&](int type, sqlite3_stmt* row) {
        // The type column and SQLite's own storage type must both say integer; otherwise the
        // default is returned.
        if (type != kInt || sqlite3_column_type(row, 1) != SQLITE_INTEGER) return false;
        const std::int64_t v = sqlite3_column_int64(row, 1);
        constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
        if (v < lo || v > hi) {
            Log::Warning("preference store: " + Quoted(key) + " holds " + std::to_string(v) +
                         ", beyond 32 bits; reading " + std::to_string(std::clamp(v, lo, hi)));
        }
        result = Clamp32(v);
        found = true;
        return true;
    });
    // A change found here is a Raise or an Add with no delete pending. Without a stored integer
    // its own number is the answer, not def plus it: a missing key with def 100 and a held Add 5
    // reads 5, which is what the statement will insert.
    if (const Change* c = Held(key, cleared)) {
        if (!found) return c->i;
        return c->kind == Change::Kind::Add ? Clamp32(std::int64_t{result} + c->i) : std::max(result, c->i);
    }
    return result;
}

float PreferenceStore::GetFloat(std::string_view key, float def) {
    bool cleared = false;
    // Held raises and additions are integers, so for a float they read as the default, as does a
    // removal.
    if (const Change* c = Held(key, cleared)) return c->kind == Change::Kind::Put && c->type == kFloat ? c->f : def;
    if (cleared) return def;
    float result = def;
    Lookup(key, [&](int type, sqlite3_stmt* row) {
        if (type != kFloat) return false;
        int column = sqlite3_column_type(row, 1);
        if (column == SQLITE_FLOAT) result = static_cast<float>(sqlite3_column_double(row, 1));
        else if (column == SQLITE_NULL) result = std::numeric_limits<float>::quiet_NaN(); // SQLite keeps NaN as NULL
        else return false;
        return true;
    });
    return result;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) {
    bool cleared = false;
    if (const Change* c = Held(key, cleared))
        return c->kind == Change::Kind::Put && c->type == kText ? c->text : std::string(def);
    if (cleared) return std::string(def);
    std::string result(def);
    Lookup(key, [&](int type, sqlite3_stmt* row) {
        if (type != kText || sqlite3_column_type(row, 1) != SQLITE_TEXT) return false;
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
        // The length comes from SQLite, so zero bytes inside a text survive. It is asked for after
        // sqlite3_column_text, which may convert the value and change its length.
        result.assign(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(row, 1)));
        return true;
    });
    return result;
}

bool PreferenceStore::SetInt(std::string_view key, std::int32_t value) {
    Change c;
    c.type = kInt;
    c.i = value;
    return Write(key, std::move(c));
}

bool PreferenceStore::SetFloat(std::string_view key, float value) {
    Change c;
    c.type = kFloat;
    c.f = value;
    return Write(key, std::move(c));
}

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
    Change c;
    c.type = kText;
    // An empty view may carry a null pointer, which is replaced by an empty literal.
    c.text.assign(value.data() ? value.data() : "", value.size());
    return Write(key, std::move(c));
}

PreferenceStore::Raise PreferenceStore::RaiseInt(std::string_view key, std::int32_t value) {
    Db* d = Ready();
    if (!d) return {false, value};
    // Logged before it is known whether the value wins here, because Replay has to judge it
    // against another store.
    if (recording_) Record(key, Change{Change::Kind::Raise, kInt, value, 0, {}});
    if (!HasHeldChanges()) {
        const int rc = Apply(*d, key, Change{Change::Kind::Raise, kInt, value, 0, {}});
        if (rc == SQLITE_DONE) {
            // One changed row means the value was inserted or replaced a lower one; none means the
            // stored value was at least as high, so it is read back.
            if (sqlite3_changes(d->db) > 0) return {true, value};
            return {false, GetInt(key, value)};
        }
        if (!IsBusy(rc)) {
            Log::Error("preference store: cannot write " + Quoted(key) + ": " + ErrorText(d->db));
            return {false, GetInt(key, 0)};
        }
    }
    // Locked: judge by what this process knows now; the held raise keeps its condition
    // for when it is written.
    const bool known = HasKey(key);
    const std::int32_t current = GetInt(key, 0);
    if (known && current >= value) return {false, current};
    Hold(key, Change{Change::Kind::Raise, kInt, value, 0, {}});
    Flush();
    return {true, value};
}

std::int32_t PreferenceStore::AddInt(std::string_view key, std::int32_t delta) {
    Db* d = Ready();
    if (!d) return delta;
    const Change add{Change::Kind::Add, kInt, delta, 0, {}};
    if (recording_) Record(key, add);
    if (!HasHeldChanges()) {
        // The statement returns the sum it stored, so no separate read is needed that could pick
        // up another process's later addition.
        std::int64_t sum = delta;
        const int rc = Apply(*d, key, add, &sum);
        if (rc == SQLITE_DONE) return Clamp32(sum);
        if (!IsBusy(rc)) {
            Log::Error("preference store: cannot write " + Quoted(key) + ": " + ErrorText(d->db));
            return GetInt(key, 0);
        }
    }
    Hold(key, add);
    Flush();
    // GetInt gives the same sum whether the addition was just written or is still held: 7 in the
    // file plus a held 5 reads 12.
    return GetInt(key, 0);
}

bool PreferenceStore::HasKey(std::string_view key) {
    bool cleared = false;
    // Any held change except a removal will leave a row, whatever its type.
    if (const Change* c = Held(key, cleared)) return c->kind != Change::Kind::Remove;
    if (cleared) return false;
    Db* d = Ready();
    if (!d) return false;
    StatementReset reset{d->has};
    int rc = BindText(d->has, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(d->has);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Log::Error("preference store: cannot look up " + Quoted(key) + ": " + ErrorText(d->db));
    return false;
}

// Deleting a key that does not exist also ends in SQLITE_DONE and counts as a success.
void PreferenceStore::DeleteKey(std::string_view key) {
    Change c;
    c.kind = Change::Kind::Remove;
    Write(key, std::move(c));
}

void PreferenceStore::DeleteAll() {
    Db* d = Ready();
    if (!d) return;
    if (recording_) Record({}, Change{}, true);
    if (!HasHeldChanges()) {
        const int rc = Db::Run(d->removeAll);
        if (rc == SQLITE_DONE) return;
        if (!IsBusy(rc)) {
            Log::Error("preference store: cannot delete all keys: " + ErrorText(d->db));
            return;
        }
    }
    ReportLock();
    // Changes held so far would be wiped by the delete anyway. Dropping them leaves in held_ just
    // what is written after it.
    held_.clear();
    clearAllHeld_ = true;
    Flush();
}

// --- copies and their writes ---

std::vector<std::uint8_t> PreferenceStore::Snapshot() {
    Db* d = Ready();
    std::vector<std::uint8_t> bytes;
    if (!d) return bytes;
    Flush();  // held changes are part of what the store holds
    sqlite3_int64 size = 0;
    unsigned char* data = sqlite3_serialize(d->db, "main", &size, 0);
    if (!data) {
        Log::Error("preference store: cannot copy the store: " + ErrorText(d->db));
        return bytes;
    }
    bytes.assign(data, data + size);
    // sqlite3_serialize allocates the buffer and hands it over, so it is freed here once copied.
    sqlite3_free(data);
    return bytes;
}

bool PreferenceStore::OpenCopy(std::span<const std::uint8_t> snapshot) {
    Close();
    auto db = std::make_unique<Db>();
    if (sqlite3_open_v2(":memory:", &db->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        Log::Error("preference store: cannot create a memory store: " + ErrorText(db->db));
        return false;
    }
    // An empty span skips the load, and the schema below then makes a fresh empty store that
    // counts as a success.
    if (!snapshot.empty()) {
        // SQLite keeps the copy in memory of its own and frees it with the store.
        auto* data = static_cast<unsigned char*>(sqlite3_malloc64(snapshot.size()));
        if (!data) return false;
        std::copy(snapshot.begin(), snapshot.end(), data);
        // A file in write-ahead-log mode says so in its header; a copy in memory has no log.
        if (snapshot.size() > 19 && data[18] == 2 && data[19] == 2) data[18] = data[19] = 1;
        const auto size = static_cast<sqlite3_int64>(snapshot.size());
        // FREEONCLOSE gives the buffer to SQLite even when this call fails, so it must not be
        // freed here. RESIZEABLE lets later writes grow the copy beyond the snapshot's size.
        if (sqlite3_deserialize(db->db, "main", data, size, size,
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK)
            Log::Error("preference store: cannot read a copy of the store: " + ErrorText(db->db));
    }
    // Running the schema makes SQLite read the loaded bytes, so data that is not a database fails
    // here and leads to the empty store below.
    if (db->Exec(kSchema) && db->Prepare()) {
        db_ = std::move(db);
        return true;
    }
    Log::Error("preference store: the copy is not a usable store; starting an empty one");
    OpenMemory();
    return false;
}

void PreferenceStore::Record(std::string_view key, const Change& c, bool all) {
    WriteLog::Entry e;
    // Kind's values start at 0, so -1 cannot be mistaken for one of them.
    e.kind = all ? -1 : static_cast<int>(c.kind);
    e.type = c.type;
    e.i = c.i;
    e.f = c.f;
    e.key = key;
    e.text = c.text;
    writes_.entries_.push_back(std::move(e));
}

// Switching off keeps what is already logged until TakeWrites.
void PreferenceStore::RecordWrites(bool on) { recording_ = on; }

// Hands over the log and leaves an empty one; recording goes on if it was on.
PreferenceStore::WriteLog PreferenceStore::TakeWrites() { return std::exchange(writes_, WriteLog{}); }

// Brings the work of copies together: two copies that started at 10 and added 3 and 4 leave 17
// when both logs are replayed on a store holding 10.
void PreferenceStore::Replay(const WriteLog& writes) {
    using Kind = Change::Kind;
    if (writes.empty()) return;
    // One transaction, so one sync for all of them; should the file be locked, one write
    // at a time, held as any write is.
    Db* d = Ready();
    if (!d) return;
    // Skipped while changes are held, since those are older and must be written first.
    if (!HasHeldChanges() && Db::Run(d->begin) == SQLITE_DONE) {
        int rc = SQLITE_DONE;
        for (auto it = writes.entries_.begin(); rc == SQLITE_DONE && it != writes.entries_.end(); ++it)
            rc = it->kind < 0 ? Db::Run(d->removeAll)
                              : Apply(*d, it->key, Change{static_cast<Kind>(it->kind), it->type, it->i, it->f, it->text});
        if (rc == SQLITE_DONE) rc = Db::Run(d->commit);
        if (rc == SQLITE_DONE) return;
        // Needed before the loop below starts again at the first entry; otherwise an Add 5 already
        // applied in the transaction could count twice.
        Db::Run(d->rollback);
    }
    for (const WriteLog::Entry& e : writes.entries_) {
        // The public methods handle a lock entry by entry, and a later entry joins those held
        // before it.
        if (e.kind < 0) {
            DeleteAll();
            continue;
        }
        const auto kind = static_cast<Kind>(e.kind);
        if (kind == Kind::Raise) RaiseInt(e.key, e.i);
        else if (kind == Kind::Add) AddInt(e.key, e.i);
        else Write(e.key, Change{kind, e.type, e.i, e.f, e.text});
    }
}

} // namespace bulwark::engine
