#pragma once
// Starts desktop helper programs (xdg-open, xdg-email) and never waits for them.
//
// Spawn finds argv[0] on PATH and hands it the argument vector as it stands: no shell
// ever sees the arguments, so spaces, quotes and ';' stay inside their argument. The
// child reads nothing (stdin is /dev/null) and what it prints goes to the log as
// information lines ("xdg-open: ..."), never to the game's terminal. The child is
// collected later by ReapFinished (waitpid WNOHANG), which the frame loop calls once
// per frame; it never blocks. A child that is still running when the game ends is left
// to the system. Main thread only.
#include <string>
#include <sys/types.h>
#include <vector>

namespace bulwark::platform {

class ProcessSpawner {
public:
    // True when the program was started. False (with an error line) when it could not
    // be, e.g. not installed.
    static bool Spawn(const std::vector<std::string>& argv);
    // Logs what the children printed and collects every child that has ended; returns
    // how many. No waiting; it allocates only for a line a child printed.
    static int ReapFinished();
    // Children started and not yet collected.
    static std::size_t Running();
};

} // namespace bulwark::platform
