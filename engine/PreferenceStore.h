#pragma once
// Persistent key-value store of 32-bit integers, floats and texts (SQLite 3).
// - Every Set commits at once (WAL, synchronous=FULL): a value whose Set returned true
//   survives a killed process and a power cut.
// - A value keeps its type: reading it as another type yields the caller's default.
// - Keys and texts are arbitrary bytes; statements are parameterised and prepared once.
// - A file that is not one of our stores (corrupt, foreign) is renamed aside to
//   "<name>.corrupt-<YYYYmmdd-HHMMSS>" (UTC), never deleted, and a fresh store replaces it.
// - When the file cannot be used at all the store falls back to memory, so the game runs
//   on without keeping preferences. Failures are logged; nothing throws.
// - A store that was never opened (tests) opens itself in memory on first use.
// - Each World holds its own (World::prefs()); the app opens the player's file on
//   Paths::DataDir()/"preferences.sqlite". Destroying a store closes it (see Close()).
// - A write never waits long for a file that another process holds locked: the change
//   is held in memory (reads see it at once), reported once, and written by Flush(),
//   which the frame loop calls while changes are held, and by Close(), which waits
//   longer. Held changes are written in order, in one transaction.
// - An integer stored beyond 32 bits reads as the nearest 32-bit value, with a warning.
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bulwark::engine {

class PreferenceStore {
public:
    PreferenceStore();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Opens or creates the store at file (":memory:" for a memory store). True when the
    // store is the one asked for; false when it fell back to memory.
    bool Open(const std::filesystem::path& file);
    void Close();
    // True while backed by a file (false for memory stores and fallbacks).
    bool IsPersistent() const;
    // The file in use; empty for memory stores.
    std::filesystem::path File() const;

    int GetInt(std::string_view key, int def = 0);
    float GetFloat(std::string_view key, float def = 0);
    std::string GetString(std::string_view key, std::string_view def = "");
    // True once committed, or held while the file is locked; false (logged) when the
    // write failed otherwise (a full disk, a read-only file) and the value is not kept.
    bool SetInt(std::string_view key, std::int32_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Stores value under key only if it beats the integer stored there now, in one
    // conditional statement, so a higher value that another process stored meanwhile is
    // never overwritten. best: value when it was stored (or held), else the stored one.
    struct Raise {
        bool raised;
        std::int32_t best;
    };
    Raise RaiseInt(std::string_view key, std::int32_t value);
    // Adds delta to the integer stored under key (none, or another type, counts as 0) in
    // one statement, so counts that other processes add meanwhile are all kept; the sum
    // stops at the 32-bit limits. The value after the addition.
    std::int32_t AddInt(std::string_view key, std::int32_t delta);

    // A copy of everything the store holds now, as bytes; OpenCopy makes a memory store
    // of it. What a World that must play the same whatever other Worlds write meanwhile
    // starts from (parallel autoplay: every game begins on the preferences the run began on).
    // OpenCopy is false (logged) when the bytes are not a store; it then starts empty.
    std::vector<std::uint8_t> Snapshot();
    bool OpenCopy(std::span<const std::uint8_t> snapshot);

    // The writes made since RecordWrites(true), in order, kept to be made again on another
    // store with Replay: a raise stays a raise and an addition an addition there, so what
    // several copies write adds up on the file as their writes would have.
    class WriteLog {
    public:
        bool empty() const { return entries_.empty(); }
        std::size_t size() const { return entries_.size(); }

    private:
        friend class PreferenceStore;
        struct Entry {
            int kind = 0;  // Change::Kind; -1: everything deleted
            int type = 0;
            std::int32_t i = 0;
            float f = 0;
            std::string key, text;
        };
        std::vector<Entry> entries_;
    };
    void RecordWrites(bool on);
    WriteLog TakeWrites();
    void Replay(const WriteLog& writes);

    // Writes the changes held while the file was locked. True when none are held any more.
    bool Flush();
    bool HasHeldChanges() const { return clearAllHeld_ || !held_.empty(); }

private:
    struct Db;
    struct Change {
        enum class Kind { Put, Raise, Add, Remove } kind = Kind::Put;
        int type = 0;
        std::int32_t i = 0;
        float f = 0;
        std::string text;
    };
    Db* Ready();
    bool OpenFile(const std::filesystem::path& file);
    bool OpenMemory();
    template <class OnRow>
    bool Lookup(std::string_view key, OnRow&& onRow);
    // The held change for key, or null; `cleared` tells whether a held DeleteAll hides
    // what the file has.
    const Change* Held(std::string_view key, bool& cleared) const;
    // Runs one change against the file; SQLite's result code. An Add reports the sum
    // in `sum`.
    int Apply(Db& d, std::string_view key, const Change& change, std::int64_t* sum = nullptr);
    bool Write(std::string_view key, Change change);
    void Hold(std::string_view key, Change change);
    void ReportLock();  // once until the held changes are written
    void Record(std::string_view key, const Change& change, bool all = false);

    std::unique_ptr<Db> db_;
    std::map<std::string, Change, std::less<>> held_;
    bool clearAllHeld_ = false;
    bool reportedLock_ = false;
    bool recording_ = false;
    WriteLog writes_;
};

} // namespace bulwark::engine
