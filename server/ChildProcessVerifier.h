// Checks a replay with the game itself: writes it to a file of its own and runs
// `GAME --replay FILE --verify` (an argument vector, no shell), which plays it headless
// at full speed and exits 0 printing "replay verified: score N ...". The score must be
// the one claimed. A game that takes longer than `limit` is stopped and the replay
// rejected as such.
#pragma once

#include "server/ReplayVerifier.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace bulwark::board {

class ChildProcessVerifier : public ReplayVerifier {
public:
    explicit ChildProcessVerifier(std::string game, std::chrono::seconds limit = std::chrono::seconds(120));
    ~ChildProcessVerifier() override;

    Verdict Verify(const ReplayJob& job) override;

private:
    std::string game_;
    std::chrono::seconds limit_;
    std::filesystem::path dir_;
};

}  // namespace bulwark::board
