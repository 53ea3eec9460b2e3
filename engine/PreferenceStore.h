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
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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
    // True once committed; false (logged) when the write failed.
    bool SetInt(std::string_view key, std::int32_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // The game's store. The app opens it on Paths::DataDir()/"preferences.sqlite".
    static PreferenceStore& Shared();

private:
    struct Db;
    Db* Ready();
    bool OpenFile(const std::filesystem::path& file);
    bool OpenMemory();
    template <class OnRow>
    bool Lookup(std::string_view key, OnRow&& onRow);
    template <class BindValue>
    bool Put(std::string_view key, int type, BindValue&& bindValue);

    std::unique_ptr<Db> db_;
};

} // namespace bulwark::engine
