#pragma once
// The OpenAL outputs: the default device (a sound card) and the loopback device, which
// renders on demand into memory (ALC_SOFT_loopback). The device class lives in the .cpp
// so that no OpenAL header leaks out; AudioDevice::Open() is the way in.
//
// Both output stereo; mono clips are panned to the centre, which OpenAL's stereo panning
// puts at about -4.5 dB per channel; stereo clips go straight to the two channels.
// HRTF is off so levels stay linear; the output limiter is on, so a mix never leaves full
// scale: levels well below it pass unchanged, louder moments are turned down smoothly
// (the limiter looks ahead about a millisecond, which delays the output by as much).
// A process whose first OpenAL use is the loopback device loads no playback backend and
// touches no sound server; a real device opened later in that process plays nowhere.
#include "engine/audio/AudioDevice.h"

#include <memory>
#include <string>

namespace bulwark::engine {

// Opens an OpenAL output; on failure returns null and says why in `failure`.
std::unique_ptr<AudioDevice> OpenOpenAlDevice(bool loopback, int sampleRate, std::string& failure);
bool OpenAlLoopbackAvailable();

} // namespace bulwark::engine
