/*
 * Imitates playback by arithmetic alone: Start() fills a voice with the clip's length and rate,
 * Advance() moves its position in clip frames, and the offset methods read that position back. A
 * stopped voice is simply a default Voice, so ending, stopping and restarting all reset it the
 * same way.
 */
#include "engine/audio/SilentDevice.h"

#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bulwark::engine {

SilentDevice::SilentDevice(int sampleRate) : rate_(sampleRate), voices_(kVoices) {}

bool SilentDevice::Start(int voice, const AudioClip& clip, double offsetSeconds, const VoiceParams& params) {
    Voice& v = voices_[voice];
    v = Voice{};
    if (clip.empty()) return false;
    v.state = VoiceState::Playing;
    v.frames = static_cast<double>(clip.samples());
    v.clipRate = clip.frequency();
    // An offset past the end lands on the end, so the next Advance() finishes the clip or wraps
    // it.
    v.position = std::clamp(offsetSeconds * v.clipRate, 0.0, v.frames);
    SetParams(voice, params);
    return true;
}

void SilentDevice::Stop(int voice) { voices_[voice] = Voice{}; }

void SilentDevice::SetPaused(int voice, bool paused) {
    Voice& v = voices_[voice];
    if (paused && v.state == VoiceState::Playing) v.state = VoiceState::Paused;
    else if (!paused && v.state == VoiceState::Paused) v.state = VoiceState::Playing;
}

void SilentDevice::SetParams(int voice, const VoiceParams& params) {
    voices_[voice].pitch = std::max(params.pitch, 0.001f);
    voices_[voice].loop = params.loop;
}

double SilentDevice::Offset(int voice) const {
    const Voice& v = voices_[voice];
    return v.state == VoiceState::Stopped ? 0.0 : v.position / v.clipRate;
}

long long SilentDevice::OffsetFrames(int voice) const {
    const Voice& v = voices_[voice];
    return v.state == VoiceState::Stopped ? 0 : static_cast<long long>(v.position);
}

void SilentDevice::SetOffset(int voice, double seconds) {
    Voice& v = voices_[voice];
    if (v.state == VoiceState::Stopped) return;
    v.position = std::clamp(seconds * v.clipRate, 0.0, v.frames);
}

void SilentDevice::Advance(int frames, float* out) {
    if (frames <= 0) return;
    if (out) std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames) * kChannels);
    for (Voice& v : voices_) {
        if (v.state != VoiceState::Playing) continue;
        // Converts output frames to clip frames: 800 frames at 48000 Hz move a 24000 Hz clip by
        // 400, or by 800 at pitch 2.
        v.position += frames * static_cast<double>(v.pitch) * v.clipRate / rate_;
        if (v.position < v.frames) continue;
        // Keeps the overshoot: position 1300 in a 1000-frame loop becomes 300.
        if (v.loop && v.frames > 0) v.position = std::fmod(v.position, v.frames);
        else v = Voice{};
    }
}

} // namespace bulwark::engine
