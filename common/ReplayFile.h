#pragma once
// A recorded game: what it takes to play it again exactly, and the checkpoints that
// show where a playback went another way. Bytes are little-endian throughout.
//
// Format version 2 ("BWRP"); version 1 is the same without the start block:
//   magic      4 bytes  "BWRP"
//   version    u16      1 or 2; a reader refuses any other
//   flags      u16      bit 0: the ball bonus was granted at the start; bit 1: the game
//                       reached its end (finalScore is its score); bit 2: the game was
//                       resumed from a saved game and the frames begin there, so it is
//                       not a whole game and cannot be played back; other bits 0
//   gameLen    u8       then gameLen bytes: the game version that recorded it (<= 64)
//   rulesSeed  u64      the seed the game's rules stream started with
//   finalScore i32
//   screen     u16 u16  width, height in pixels at the start (pointer positions are pixels)
//   clock      f64 f64 f32 f32  the world's clock when the game began: scaled and real
//                       time, the scaled time not yet stepped by physics, the time scale
//                       (finite; time >= 0, accumulator 0 .. 0.02, scale 0 .. 100)
//   start      (version 2) what the game began on besides its seed, which the player's
//                       data folder decides and a fresh one would not have:
//     rateCheck u8      1 when the launch's rate prompt check was still to come, then
//               f64     its time in scaled seconds from the start (-3600 .. 3600; <= 0:
//                       in the first frame); 0 when the launch had checked already
//     prefs    u8       then that many preferences as they stood (<= kMaxPreferences):
//       keyLen u8       then keyLen bytes: the key (1 .. 64, printable, each key once)
//       value  i32
//   frames     u32      then that many frame records (<= kMaxFrames):
//     mask     u8       what changed since the frame before (the first frame is compared
//                       with a zero input at frame time 1/60 s):
//       bit 0  f32      the frame's time step in seconds (finite, 0 .. 1)
//       bit 1  f32 f32  pointer position
//       bit 2  u8       pointer bits: 0 pressed this frame, 1 held, 2 released this frame
//       bit 3  u32 u32  keys pressed this frame, keys held (bit i: engine::Key i)
//       bit 4  f32 f32  wheel
//       bit 5  u8 + n   text typed (n <= 63 bytes, no 0 byte)
//       bit 6  u16 u16  screen size
//       bit 7  f32 f32  game controller stick
//   checks     u32      then that many checkpoints (<= frames + 1), in frame order:
//     frame    u32      the frame after which it holds (index into the frames)
//     state    u8       the game's state then
//     score    i32
//     sign     u32      a signature of the field and the fortress
//   checksum   u32      FNV-1a of every byte before it
//
// ReadReplay takes hostile bytes: sizes are checked before anything is reserved, every
// field against its range, and a failure says which part is wrong.
#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/Time.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bulwark {

struct ReplayFrame {
    float dt = 1.0f / 60.0f;
    engine::IVec2 screen{0, 0};
    engine::Input::State input;
};

struct ReplayCheckpoint {
    std::uint32_t frame = 0;
    std::uint8_t state = 0;
    std::int32_t score = 0;
    std::uint32_t signature = 0;
    bool operator==(const ReplayCheckpoint&) const = default;
};

// What a game began on that the player's data folder decides (format 2 on).
struct ReplayStart {
    // Scaled seconds from the start to the launch's rate prompt check; none when the
    // launch had made it before the game began.
    std::optional<double> rateCheckIn;
    std::map<std::string, std::int32_t, std::less<>> preferences;
    bool operator==(const ReplayStart&) const = default;
};

struct Replay {
    static constexpr std::uint16_t kFormatVersion = 2;  // what a recording is written in
    static constexpr std::size_t kMaxBytes = 64u << 20;
    static constexpr std::uint32_t kMaxFrames = 4'000'000;  // over 18 hours at 60 frames a second
    static constexpr std::size_t kMaxGameVersion = 64;
    static constexpr std::size_t kMaxPreferences = 16, kMaxPreferenceKey = 64;

    std::string gameVersion;
    std::uint64_t rulesSeed = 0;
    bool ballBonus = false;
    bool finished = false;
    bool resumed = false;  // frames from a resumed save on: not a whole game
    std::int32_t finalScore = 0;
    engine::Time::Clock clock;        // the world's clock when the game began
    // None for a format 1 file, which plays on fresh preferences; written as format 1.
    std::optional<ReplayStart> start;
    std::vector<ReplayFrame> frames;  // every frame's screen is filled in
    std::vector<ReplayCheckpoint> checkpoints;
};

std::vector<std::uint8_t> WriteReplay(const Replay& replay);

struct ReplayReading {
    bool ok = false;
    std::string error;  // what is wrong, for a person
    Replay replay;
};
ReplayReading ReadReplay(std::span<const std::uint8_t> bytes);
// The checksum that ends a file: FNV-1a over the bytes before it.
std::uint32_t ReplayChecksum(std::span<const std::uint8_t> bytes);

} // namespace bulwark
