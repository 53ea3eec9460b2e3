/*
 * Picks the output for a requested mode. Open returns a device even when OpenAL cannot provide
 * one, falling back to the silent device, so callers should ask the result for its mode.
 */
#include "engine/audio/AudioDevice.h"

#include "engine/Log.h"
#include "engine/audio/OpenAlDevice.h"
#include "engine/audio/SilentDevice.h"

#include <string>

namespace bulwark::engine {

const char* AudioModeName(AudioMode mode) {
    switch (mode) {
    case AudioMode::Device: return "device";
    case AudioMode::Loopback: return "loopback";
    case AudioMode::None: return "none";
    }
    return "?";
}

bool AudioDevice::LoopbackAvailable() { return OpenAlLoopbackAvailable(); }

std::unique_ptr<AudioDevice> AudioDevice::Open(AudioMode mode, int sampleRate) {
    // Handled before OpenAL is tried, so a muted run does not attempt to open an output.
    if (mode == AudioMode::None) {
        Log::RunNotice(LogLevel::Info, "audio: the sound is muted; no output is opened");
        return std::make_unique<SilentDevice>(sampleRate);
    }
    std::string failure;
    // On failure the returned pointer is null and `failure` supplies the reason for the notice
    // below.
    if (auto device = OpenOpenAlDevice(mode == AudioMode::Loopback, sampleRate, failure)) return device;
    Log::RunNotice(LogLevel::Info, std::string("audio: ") +
                                       (mode == AudioMode::Loopback ? "loopback output" : "sound output") +
                                       " unavailable (" + failure + "); running silent");
    return std::make_unique<SilentDevice>(sampleRate);
}

} // namespace bulwark::engine
