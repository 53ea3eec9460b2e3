#pragma once
// Replay files on disk: the last games and the best one, in a folder of the data folder
// ("replays/"): last-1.bwreplay is the newest of kKeptGames, best.bwreplay the finished
// game with the highest score. Files are written whole beside their place and renamed
// over it, so a crash never leaves half a replay under a kept name.
#include "common/ReplayFile.h"

#include <filesystem>
#include <string>

namespace bulwark::content {

class ReplayArchive {
public:
    static constexpr int kKeptGames = 5;

    explicit ReplayArchive(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Files a finished game. False with `error` when the folder or a file cannot be written.
    bool Keep(const Replay& replay, std::string& error) const;
    std::filesystem::path LastPath(int n) const;  // n = 1: the newest
    std::filesystem::path BestPath() const { return folder_ / "best.bwreplay"; }

    static bool Write(const std::filesystem::path& file, const Replay& replay, std::string& error);
    // Refuses a file larger than a replay may be before reading any of it.
    static ReplayReading Read(const std::filesystem::path& file);

private:
    std::filesystem::path folder_;
};

} // namespace bulwark::content
