/*
 * Wraps one SQLite statement from prepare to finalize: the constructor compiles it, chained Bind
 * calls fill its parameters, Step runs it, and Text, Int and Real read the row Step stopped on. A
 * failed prepare leaves stmt_ null; the object then tests false, binding does nothing and Step
 * returns SQLITE_ERROR. The column readers make no such check, so call them only after Step has
 * returned SQLITE_ROW.
 */
#pragma once
// A prepared SQLite statement that finalizes itself, for the game's own files. Values
// are bound as parameters, never spliced into SQL. An error is logged with the owner's
// name (`who`), except another connection's lock, which the caller deals with.
#include "engine/Log.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace bulwark::engine {

// The low byte is the primary code, so extended codes match too: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff
// is 5, SQLITE_BUSY.
inline bool IsSqliteBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

class SqlStatement {
public:
    SqlStatement(sqlite3* db, const char* sql, const char* who) : db_(db), who_(who) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            Log::Error(std::string(who_) + ": " + sqlite3_errmsg(db));
            stmt_ = nullptr;
        }
    }
    ~SqlStatement() { sqlite3_finalize(stmt_); }
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    // Tests the SQL without logging a failure; finalizing a null statement does nothing.
    static bool Compiles(sqlite3* db, const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        const bool ok = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK;
        sqlite3_finalize(stmt);
        return ok;
    }
    SqlStatement& Bind(int i, std::string_view text) {
        // Parameters count from 1. SQLITE_TRANSIENT has SQLite copy the bytes, so the view may die
        // before Step.
        if (stmt_) sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    SqlStatement& BindBlob(int i, std::string_view bytes) {
        if (stmt_) sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    SqlStatement& Bind(int i, std::int64_t value) {
        if (stmt_) sqlite3_bind_int64(stmt_, i, value);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() {
        if (!stmt_) return SQLITE_ERROR;
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE && !IsSqliteBusy(rc))
            Log::Error(std::string(who_) + ": " + sqlite3_errmsg(db_));
        return rc;
    }
    std::string Text(int col) const {
        // Columns count from 0. Taking the length from SQLite keeps embedded zero bytes; NULL
        // gives an empty string.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    double Real(int col) const { return sqlite3_column_double(stmt_, col); }

private:
    sqlite3* db_;
    // Not copied: the text must outlive the statement.
    const char* who_;
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace bulwark::engine
