// Checks a replay with the game itself, kept running as a child: `GAME --verify-stdin`
// (an argument vector, no shell) reads a replay file's path a line and answers a line
// each, "replay verified: score N ..." when it reproduces; the score must be the one
// claimed. Starting the game took longer than most replays play, so one child serves
// every replay of its worker. A child that takes longer than `limit` on a replay is
// killed and the replay rejected as such; one that ends (a crash) rejects the replay it
// was playing with its status. Either way the next replay starts a new child.
#pragma once

#include "server/ReplayVerifier.h"

#include <sys/types.h>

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
    void Start();
    // Ends the child (killed unless it is ending by itself) and says how it ended.
    std::string Stop(bool kill);
    // The child's next line; false when it ended or the time is up (timedOut says which).
    bool ReadLine(std::string& line, bool& timedOut);

    std::string game_;
    std::chrono::seconds limit_;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int fd_ = -1;          // our end of the child's stdin and stdout
    std::string buffer_;   // what the child said past the last line taken
};

}  // namespace bulwark::board
