#include "services/LocalGameService.h"

#include "engine/Log.h"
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

constexpr int kBusyTimeoutMs = 100;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS profile(id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS scores(id INTEGER PRIMARY KEY, board TEXT NOT NULL, name TEXT NOT NULL,"
    " score INTEGER NOT NULL, date TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS scores_by_board ON scores(board, score DESC);"
    "CREATE TABLE IF NOT EXISTS achievements(id TEXT PRIMARY KEY, date TEXT NOT NULL);";

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            Log::Error(std::string("game service: ") + sqlite3_errmsg(db));
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    Statement& Bind(int i, std::string_view text) {
        if (stmt_) sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int i, std::int64_t value) {
        if (stmt_) sqlite3_bind_int64(stmt_, i, value);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error (logged).
    int Step() {
        if (!stmt_) return SQLITE_ERROR;
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) Log::Error(std::string("game service: ") + sqlite3_errmsg(db_));
        return rc;
    }
    std::string Text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return 0;
    if (n == 2 && c < 0xC2) return 0;  // overlong
    return n;
}

} // namespace

struct LocalGameService::Attempt {
    std::atomic<bool> done{false};
    sqlite3* db = nullptr;
    std::string error;
    std::string storedName;
};

LocalGameService::LocalGameService(engine::World& world, std::filesystem::path file,
                                   std::shared_ptr<const engine::Clock> clock)
    : world_(world), file_(std::move(file)), clock_(std::move(clock)) {}

LocalGameService::~LocalGameService() {
    if (worker_.joinable()) worker_.join();
    if (attempt_ && attempt_->db) sqlite3_close(attempt_->db);
    sqlite3_close(db_);
}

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
    if (db_) StoreName();
}

bool LocalGameService::StoreName() {
    Statement s(db_, "INSERT INTO profile(id, name) VALUES (1, ?1) ON CONFLICT(id) DO UPDATE SET name = excluded.name");
    return s && s.Bind(1, name_).Step() == SQLITE_DONE;
}

std::string LocalGameService::Today() const {
    const auto now = clock_ ? clock_->NowUtc() : std::chrono::system_clock::now();
    const auto offset = clock_ ? clock_->UtcOffset(now) : std::chrono::seconds(0);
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

void LocalGameService::SignIn(std::function<void(bool)> done) {
    waiting_.push_back(std::move(done));
    if (attempt_) return;  // one attempt answers every caller
    attempt_ = std::make_shared<Attempt>();
    if (forceSignInFailure) {
        attempt_->error = "sign-in refused (forced)";
        attempt_->done = true;
        return;
    }
    worker_ = std::thread([attempt = attempt_, file = file_] {
        sqlite3* db = nullptr;
        std::string error;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            error = db ? sqlite3_errmsg(db) : "out of memory";
        } else {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            // The schema is written in a write transaction: a database that another
            // program keeps locked fails here, not at the first score.
            if (Exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; BEGIN IMMEDIATE;", error) &&
                Exec(db, kSchema, error) && Exec(db, "COMMIT", error)) {
                Statement s(db, "SELECT name FROM profile WHERE id = 1");
                if (s && s.Step() == SQLITE_ROW) attempt->storedName = s.Text(0);
            } else {
                std::string ignored;
                Exec(db, "ROLLBACK", ignored);
            }
        }
        if (!error.empty()) {
            sqlite3_close(db);
            db = nullptr;
        }
        attempt->db = db;
        attempt->error = error;
        attempt->done = true;
    });
}

void LocalGameService::Pump() {
    if (!attempt_ || !attempt_->done) return;
    if (worker_.joinable()) worker_.join();
    const std::shared_ptr<Attempt> attempt = std::exchange(attempt_, nullptr);
    const bool ok = attempt->db != nullptr;
    if (ok) {
        sqlite3_close(db_);
        db_ = std::exchange(attempt->db, nullptr);
        if (name_ != kDefaultName || attempt->storedName.empty()) StoreName();
        else name_ = CleanName(attempt->storedName);
        if (debugLogging_) Log::Info("game service: signed in as " + name_ + " (" + file_.string() + ")");
    } else {
        Log::Error("game service: sign-in failed: " + attempt->error + " (" + file_.string() + ")");
    }
    for (auto& cb : std::exchange(waiting_, {}))
        if (cb) cb(ok);
}

void LocalGameService::SignOut() {
    sqlite3_close(db_);
    db_ = nullptr;
    playRow_ = 0;
}

void LocalGameService::ReportScore(std::int64_t score, std::string_view board, std::uint32_t play) {
    if (!db_) return;
    const std::string today = Today();
    if (playRow_ != 0 && play == play_ && board == playBoard_) {
        Statement s(db_, "UPDATE scores SET score = max(score, ?1), date = ?2, name = ?3 WHERE id = ?4");
        s.Bind(1, score).Bind(2, today).Bind(3, name_).Bind(4, playRow_);
        if (s.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1) return;
    }
    Statement s(db_, "INSERT INTO scores(board, name, score, date) VALUES (?1, ?2, ?3, ?4)");
    s.Bind(1, board).Bind(2, name_).Bind(3, score).Bind(4, today);
    if (s.Step() != SQLITE_DONE) return;
    play_ = play;
    playBoard_ = std::string(board);
    playRow_ = sqlite3_last_insert_rowid(db_);
}

void LocalGameService::UnlockAchievement(std::string_view id) {
    if (!db_) return;
    Statement s(db_, "INSERT OR IGNORE INTO achievements(id, date) VALUES (?1, ?2)");
    if (s.Bind(1, id).Bind(2, Today()).Step() != SQLITE_DONE || sqlite3_changes(db_) == 0) return;
    const AchievementInfo* info = achievements::Find(id);
    Log::Info("achievement unlocked: " + std::string(info ? info->title : id));
}

std::vector<LocalGameService::Entry> LocalGameService::TopScores(std::string_view board, int limit) const {
    std::vector<Entry> out;
    if (!db_) return out;
    Statement s(db_,
                "SELECT board, name, score, date FROM scores WHERE ?1 = '' OR board = ?1"
                " ORDER BY score DESC, id ASC LIMIT ?2");
    s.Bind(1, board).Bind(2, static_cast<std::int64_t>(limit));
    while (s.Step() == SQLITE_ROW) out.push_back({s.Text(0), s.Text(1), s.Int(2), s.Text(3)});
    return out;
}

std::vector<std::pair<std::string, std::string>> LocalGameService::Unlocked() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (!db_) return out;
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
        const bool best = !bestMarked && e.name == name_;
        bestMarked = bestMarked || best;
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
