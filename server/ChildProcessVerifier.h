// Checks a replay with the game itself, kept running as a child: `GAME --verify-stdin`
// (an argument vector, no shell) reads a replay file's path a line and answers a line
// each, "replay verified: score N ..." when it reproduces; the score must be the one
// claimed. Starting the game took longer than most replays play, so one child serves
// every replay of its worker. A child that takes longer than `limit` on a replay is
// killed and the replay rejected as such; one that ends (a crash) rejects the replay it
// was playing with its status. Either way the next replay starts a new child. A game
// from before --verify-stdin (a worker of an older version) refuses the option; it is
// then run as `GAME --replay FILE --verify` for each replay.
#pragma once

#include "server/ReplayVerifier.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace bulwark::board {

class ChildProcessVerifier : public ReplayVerifier {
public:
    explicit ChildProcessVerifier(std::string game, std::chrono::seconds limit = std::chrono::seconds(120));
    ~ChildProcessVerifier() override;

    Verdict Verify(const ReplayJob& job) override;

private:
    // What the game said of the replay in `said`, or why it said nothing.
    std::optional<std::string> AskKept(const std::filesystem::path& replay, std::string& said);
    std::optional<std::string> AskOnce(const std::filesystem::path& replay, std::string& said);
    std::string TooSlow() const;
    void Start();
    // Ends the kept child (killed unless it is ending by itself); its wait status.
    int Stop(bool kill);
    // The child's next line; false when it ended or the time is up (timedOut says which).
    bool ReadLine(std::string& line, bool& timedOut);

    std::string game_;
    std::chrono::seconds limit_;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int fd_ = -1;          // our end of the child's stdin and stdout
    std::string buffer_;   // what the child said past the last line taken
    bool answered_ = false;  // the kept child has given a verdict
    bool oneShot_ = false;   // the game does not keep running: one run per replay
};

}  // namespace bulwark::board
