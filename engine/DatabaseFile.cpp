/*
 * Judges whether an SQLite file may be used as one of the game's own, renames a rejected file out
 * of the way, and puts an open connection on the write-ahead log. Inspect returns at the first
 * check that settles the answer, going from file type through integrity to application id and
 * tables. Its connection is closed before it returns, so MoveAside, which works on paths alone,
 * can follow it.
 */
#include "engine/DatabaseFile.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <system_error>
#include <thread>

namespace bulwark::engine {

namespace fs = std::filesystem;

DatabaseFile::State DatabaseFile::Inspect(const fs::path& file, std::int32_t applicationId, const char* probe,
                                          int busyTimeoutMs, std::string& why) {
    std::error_code ec;
    auto status = fs::status(file, ec);
    if (ec || status.type() == fs::file_type::not_found) return State::Missing;
    if (status.type() != fs::file_type::regular) {
        why = "not a regular file";
        return State::Unusable;
    }
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, a file that vanishes after the status check gives an open error
    // instead of a new empty database.
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // sqlite3_open_v2 can hand back a handle even when it fails, so this closes it on every
    // return. Closing also ends the read transaction begun below.
    struct Closer {
        sqlite3*& db;
        ~Closer() { sqlite3_close_v2(db); }
    } closer{db};
    auto errorText = [&] { return std::string(db ? sqlite3_errmsg(db) : "out of memory"); };
    if (rc != SQLITE_OK) {
        why = errorText();
        return State::Unusable;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // Closing must not fold a write-ahead log into a file that may yet be moved aside.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // The low byte of an extended code is its primary code: SQLITE_CORRUPT_VTAB, 267, gives 11,
    // SQLITE_CORRUPT. A lock or I/O error says nothing about whose file it is and so becomes
    // Unusable.
    auto verdict = [&](int code) {
        why = errorText();
        int primary = code & 0xff;
        return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? State::NotOurs : State::Unusable;
    };
    // Runs one statement and reads column 0 of its first row. A row and an empty result both come
    // back as SQLITE_OK; with no row the outputs keep their earlier values.
    auto single = [&](const char* sql, std::string* text, std::int64_t* number) -> int {
        sqlite3_stmt* stmt = nullptr;
        int code = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (code == SQLITE_OK) {
            code = sqlite3_step(stmt);
            if (code == SQLITE_ROW) {
                if (text) {
                    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                    *text = p ? p : "";
                }
                if (number) *number = sqlite3_column_int64(stmt, 0);
                code = SQLITE_OK;
            } else if (code == SQLITE_DONE) {
                code = SQLITE_OK;
            }
        }
        sqlite3_finalize(stmt);
        return code;
    };

    // One read transaction: the mark and the tables are seen as of one moment, never the
    // mark from before another instance made the file and the tables from after.
    if (int code = single("BEGIN", nullptr, nullptr); code != SQLITE_OK) return verdict(code);
    std::string check;
    if (int code = single("PRAGMA quick_check(1)", &check, nullptr); code != SQLITE_OK) return verdict(code);
    if (check != "ok") {
        why = "integrity check failed: " + check;
        return State::NotOurs;
    }
    std::int64_t appId = 0, objects = 0;
    if (int code = single("PRAGMA application_id", nullptr, &appId); code != SQLITE_OK) return verdict(code);
    if (int code = single("SELECT count(*) FROM sqlite_schema", nullptr, &objects); code != SQLITE_OK)
        return verdict(code);
    // This comes before the id comparison, so a blank database is Empty even when applicationId is
    // 0. A zero-length file ends here too.
    if (appId == 0 && objects == 0) return State::Empty;
    if (appId == applicationId) {
        // The probe only has to compile and step without error; it may find no rows.
        if (single(probe, nullptr, nullptr) == SQLITE_OK) return State::Ours;
        why = applicationId ? "marked as ours but its tables are missing" : "a database of another program";
        return State::NotOurs;
    }
    why = appId == 0 ? "a database of another program" : "a database with another application id";
    return State::NotOurs;
}

bool DatabaseFile::MoveAside(const fs::path& file, fs::path& movedTo, std::string& why) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string base = file.string() + ".corrupt-" + stamp;
    std::error_code ec;
    movedTo = base;
    // rename would replace an existing target, so taken names are skipped: first the plain stamp,
    // then "-2", "-3" and so on. symlink_status also catches dangling links, and a leftover "-wal"
    // would clash with the companion moved below.
    for (int n = 2; fs::exists(fs::symlink_status(movedTo, ec)) || fs::exists(movedTo.string() + "-wal", ec); ++n)
        movedTo = base + "-" + std::to_string(n);
    fs::rename(file, movedTo, ec);
    if (ec) {
        why = "cannot move " + file.string() + " aside to " + movedTo.string() + ": " + ec.message();
        return false;
    }
    // A stale journal must not be replayed into the fresh file.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        // Companions take the database's new name plus their own suffix, so SQLite still pairs
        // them with the moved file. A failure here is only added to why; the result stays true.
        fs::path companion = file.string() + suffix;
        if (fs::exists(companion, ec)) {
            fs::rename(companion, movedTo.string() + suffix, ec);
            if (ec) why += "cannot move " + companion.string() + " aside: " + ec.message() + "; ";
        }
    }
    return true;
}

// Makes up to 50 attempts with 10 ms between them, so about half a second of pauses plus whatever
// the connection's busy timeout adds.
bool DatabaseFile::UseWriteAheadLog(sqlite3* db) {
    std::string journal;
    for (int attempt = 0; attempt < 50 && journal != "wal"; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sqlite3_stmt* mode = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &mode, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(mode);
        if (rc == SQLITE_ROW) {
            auto p = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
            journal = p ? p : "";
        }
        sqlite3_finalize(mode);
    }
    return journal == "wal";
}

} // namespace bulwark::engine
