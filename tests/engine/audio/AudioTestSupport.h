#pragma once
// Small helpers for the audio tests: clips with known content and level measurements
// of the loopback capture.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

// A float WAV file as read back by a minimal reader that walks the chunks; `valid` is
// false when the file is not one (wrong tags, format other than 32-bit float, sizes that
// disagree with the file).
struct FloatWav {
    bool valid = false;
    int channels = 0, sampleRate = 0;
    std::uint32_t factFrames = 0;
    std::vector<float> samples;
};

inline FloatWav ReadFloatWav(const std::filesystem::path& file) {
    FloatWav w;
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(d[at + i]);
        return v;
    };
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(u32(at) & 0xFFFF); };
    if (d.size() < 12 || std::string(d.data(), 4) != "RIFF" || std::string(d.data() + 8, 4) != "WAVE" ||
        u32(4) + 8 != d.size())
        return w;
    bool format = false, data = false;
    for (std::size_t at = 12; at + 8 <= d.size();) {
        const std::string tag(d.data() + at, 4);
        const std::uint32_t size = u32(at + 4);
        if (at + 8 + size > d.size()) return w;
        if (tag == "fmt " && size >= 16) {
            format = u16(at + 8) == 3 && u16(at + 22) == 32;
            w.channels = u16(at + 10);
            w.sampleRate = static_cast<int>(u32(at + 12));
        } else if (tag == "fact" && size >= 4) {
            w.factFrames = u32(at + 8);
        } else if (tag == "data") {
            w.samples.resize(size / 4);
            std::memcpy(w.samples.data(), d.data() + at + 8, w.samples.size() * 4);
            data = true;
        }
        at += 8 + size + (size & 1);
    }
    w.valid = format && data && w.channels > 0;
    return w;
}

#define BULWARK_SKIP_WITHOUT_LOOPBACK()                                                                 \
    do {                                                                                                \
        if (!::bulwark::engine::AudioDevice::LoopbackAvailable())                                               \
            GTEST_SKIP() << "this machine's OpenAL has no loopback device (ALC_SOFT_loopback); skipped"; \
    } while (0)

} // namespace bulwark::test
