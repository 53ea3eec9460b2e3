#pragma once
// The saved game on disk: savedgame.sqlite in the data folder, one SavedGame at most.
//
// Format (application_id kApplicationId, user_version kVersion):
//   game(id = 1, game_version, turn, seed, rules BLOB of 4 little-endian u32, score,
//        streak, enemy_lives, ball_count, bonus_taken, aim_w/x/y/z, clock_time,
//        clock_unscaled, clock_accumulator, time_scale, board, grid_x, grid_y,
//        field_order BLOB of little-endian u16, saved_at, blocks, longest_volley, game_id)
//   objects(seq, kind, x, y, health, max_health, px, py, pz, tx, ty, tz, move_t)
// A save replaces both tables' rows in one transaction (WAL, synchronous NORMAL), so a
// crash or kill leaves the previous turn or the new one, never a mix; a power cut may
// lose the last turns, not the file.
//
// A file that cannot be read as ours (damaged, cut short, someone else's, from a newer
// version, or holding a game that does not hold together) is moved aside as
// "<name>.corrupt-<time>" with a log line, and the store starts empty. Main thread only.
#include "content/game/SavedGame.h"

#include <filesystem>
#include <optional>
#include <string>

struct sqlite3;

namespace bulwark::content {

class SaveStore {
public:
    static constexpr std::int32_t kApplicationId = 0x42775347;  // "BwSG"
    // 2 added the statistics counts (blocks, longest_volley), 3 the game's id; an older
    // file gains them (none counted, no id) when opened.
    static constexpr std::int32_t kVersion = 3;
    static constexpr const char* kFileName = "savedgame.sqlite";

    // An empty path keeps the save in memory (tests, runs without a data folder).
    explicit SaveStore(std::filesystem::path file);
    ~SaveStore();
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;

    // The saved game, or nothing (none saved, or the file was unusable and moved aside).
    std::optional<SavedGame> Load();
    // Replaces the save. False with a log line when it could not be written.
    bool Write(const SavedGame& game);
    // Forgets the save (a finished game).
    bool Erase();

    const std::filesystem::path& file() const { return file_; }
    // Where the last unusable file went; empty when none was moved.
    const std::filesystem::path& movedAside() const { return movedAside_; }

private:
    bool Open();
    void Close();
    // Moves the unreadable file aside (logged); false when it could not be moved.
    bool SetAside(const std::string& why);
    bool Exec(const char* sql);

    std::filesystem::path file_;
    std::filesystem::path movedAside_;
    sqlite3* db_ = nullptr;
    bool reportedUnusable_ = false;
};

} // namespace bulwark::content
