#pragma once
// Plays a recorded game headless at full speed in a World of its own, with the game's
// own systems and scenes and nothing of the player's (no window, sound, services or
// preference file), and says whether it reproduces. One call runs one World on the
// calling thread; the shared board's verifier calls it in-process.
//
// ok: the replay was readable, from this game version, reached its recorded end and
// gave its recorded score. Otherwise reason says why; divergedFrame is the frame of the
// game at which the playback went another way (-1 when it never ran: unreadable,
// another version, or a game that was not finished).
#include "common/ReplayFile.h"

#include <cstdint>
#include <span>
#include <string>

namespace bulwark::content {

struct ReplayVerdict {
    bool ok = false;
    int score = 0;            // the score the playback reached
    int recordedScore = 0;
    long divergedFrame = -1;
    long frames = 0;          // frames played
    std::string reason;
};

ReplayVerdict VerifyReplay(std::span<const std::uint8_t> bytes);
ReplayVerdict VerifyReplay(const Replay& replay);

} // namespace bulwark::content
