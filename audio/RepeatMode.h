#pragma once
// What a music list plays after a track ends.
#include <cstdint>

namespace bulwark {

enum class RepeatMode : std::int32_t {
    Playlist = 0,  // the next track; after the last one the first again, without end
    Track = 1,     // the same track again, without end
    None = 2,      // the next track; after the last one the music stops
};

} // namespace bulwark
