#pragma once
// Small helpers for the audio tests: clips with known content and level measurements
// of the loopback capture.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

namespace bulwark::test {

// The output limiter looks ahead one millisecond: a sound reaches the output that much
// after it starts or stops.
inline constexpr int kLimiterDelayFrames = 48;  // at 48 kHz
inline constexpr double kLimiterDelaySeconds = 0.001;

inline std::shared_ptr<engine::AudioClip> ConstantClip(float value, double seconds, int rate = 48000) {
    return engine::AudioClip::FromFloat("constant", 1, rate,
                                        std::vector<float>(static_cast<std::size_t>(seconds * rate), value));
}

inline std::shared_ptr<engine::AudioClip> ToneClip(float hz, float amplitude, double seconds, int rate = 48000) {
    std::vector<float> s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return engine::AudioClip::FromFloat("tone", 1, rate, std::move(s));
}

inline float Peak(std::span<const float> s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

// Mean of the last `frames` stereo frames of the left channel of the capture.
inline float TailLevel(const engine::AudioSystem& audio, int frames = 200) {
    auto s = audio.RenderedSamples();
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(frames), s.size() / 2);
    double sum = 0;
    for (std::size_t i = s.size() / 2 - n; i < s.size() / 2; ++i) sum += s[2 * i];
    return n ? static_cast<float>(sum / static_cast<double>(n)) : 0.0f;
}

#define BULWARK_SKIP_WITHOUT_LOOPBACK()                                                                 \
    do {                                                                                                \
        if (!::bulwark::engine::AudioDevice::LoopbackAvailable())                                               \
            GTEST_SKIP() << "this machine's OpenAL has no loopback device (ALC_SOFT_loopback); skipped"; \
    } while (0)

} // namespace bulwark::test
