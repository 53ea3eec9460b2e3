// What a verifier worker asks of a replay check: does this recorded game, replayed with
// the game's own core, end at the claimed score? Called on the worker's thread, one job
// at a time per worker; an implementation holds no state between jobs that another
// worker could see.
#pragma once

#include <cstdint>
#include <string>

namespace bulwark::board {

struct ReplayJob {
    std::string id;  // the stream entry
    std::string board;
    std::string player;
    std::string key;  // the submission's idempotency key
    std::int64_t score = 0;
    std::string version;
    std::string day;
    std::string replay;  // base64, as submitted
};

struct Verdict {
    bool verified = false;
    std::string reason;  // why not, for the log and the player
};

class ReplayVerifier {
public:
    virtual ~ReplayVerifier() = default;
    virtual Verdict Verify(const ReplayJob& job) = 0;
};

}  // namespace bulwark::board
