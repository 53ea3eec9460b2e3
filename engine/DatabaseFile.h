#pragma once
// The checks the game's own SQLite files (the preference store, the game service's
// database) get before they are opened for writing.
// - Inspect looks at a file without changing it (beyond SQLite's own crash recovery)
//   and says whether it is one of ours, empty, someone else's or damaged, or unusable
//   (not a regular file, locked, unreadable).
// - MoveAside renames a file to "<name>.corrupt-<YYYYmmdd-HHMMSS>" (UTC), with any
//   journal beside it, so a fresh file can take its place; nothing is deleted.
// Any thread; each call uses its own connection.
#include <cstdint>
#include <filesystem>
#include <string>

struct sqlite3;

namespace bulwark::engine {

class DatabaseFile {
public:
    enum class State { Missing, Empty, Ours, NotOurs, Unusable };

    // applicationId: the mark in our files' header (0: they carry none); probe: a
    // statement that compiles only against our schema. why: the reason for NotOurs and
    // Unusable. Waits up to busyTimeoutMs for another process's lock.
    static State Inspect(const std::filesystem::path& file, std::int32_t applicationId, const char* probe,
                         int busyTimeoutMs, std::string& why);
    // False with why when the file (not its journals) could not be moved.
    static bool MoveAside(const std::filesystem::path& file, std::filesystem::path& movedTo, std::string& why);
    // Switches an open file to the write-ahead log. Switching needs the file to itself:
    // while an instance starting at the same moment has it open the switch fails (busy,
    // or it answers with the old mode), so it is tried again for a while. False when it
    // stays on a rollback journal.
    static bool UseWriteAheadLog(sqlite3* db);
};

} // namespace bulwark::engine
