/*
 * Writes and reads single replay files and keeps a folder of them in order. Keep moves the
 * numbered files one place up, writes the new game as number 1, then reads the stored best to
 * decide whether the new game replaces it. Write and Read work on any path and need no archive
 * object; failures come back as a text that names the file.
 */
#include "content/replay/ReplayArchive.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace bulwark::content {

namespace fs = std::filesystem;

fs::path ReplayArchive::LastPath(int n) const { return folder_ / ("last-" + std::to_string(n) + ".bwreplay"); }

bool ReplayArchive::Write(const fs::path& file, const Replay& replay, std::string& error) {
    const std::vector<std::uint8_t> bytes = WriteReplay(replay);
    fs::path temp = file;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so a full disk shows in the stream's state here,
        // before the rename.
        out.close();
        if (!out) {
            error = "cannot write " + temp.string();
            std::error_code ignored;
            fs::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) {
        error = "cannot move the replay to " + file.string() + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

ReplayReading ReplayArchive::Read(const fs::path& file) {
    ReplayReading r;
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) {
        r.error = "cannot read " + file.string() + ": " + ec.message();
        return r;
    }
    if (size > Replay::kMaxBytes) {
        r.error = file.string() + " is " + std::to_string(size) + " bytes, more than a replay may be (" +
                  std::to_string(Replay::kMaxBytes) + ")";
        return r;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank since its size was taken gives a short read, which sets the fail state.
    if (!in) {
        r.error = "cannot read " + file.string();
        return r;
    }
    r = ReadReplay(bytes);
    if (!r.ok) r.error = file.string() + ": " + r.error;
    return r;
}

bool ReplayArchive::Keep(const Replay& replay, std::string& error) const {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) {
        error = "cannot make the replay folder " + folder_.string() + ": " + ec.message();
        return false;
    }
    // From the oldest down: 4 moves to 5 over the old 5, then 3 to 4, until 1 moves to 2. Counting
    // up would carry the newest game over the others.
    for (int n = kKeptGames - 1; n >= 1; --n) {
        if (!fs::exists(LastPath(n), ec)) continue;
        fs::rename(LastPath(n), LastPath(n + 1), ec);
    }
    if (!Write(LastPath(1), replay, error)) return false;
    // The best is a game that plays back from its beginning.
    if (replay.resumed) return true;
    // An unreadable best (damaged, another format) gives way to a readable one.
    const ReplayReading best = fs::exists(BestPath(), ec) ? Read(BestPath()) : ReplayReading{};
    // A tie keeps the older best.
    if (best.ok && best.replay.finalScore >= replay.finalScore) return true;
    return Write(BestPath(), replay, error);
}

} // namespace bulwark::content
