/*
 * Holds the heavier pieces of the synth toolkit: a sine table, filter tuning, the envelope curve
 * and the finishing passes. Oscillators and envelopes are evaluated sample by sample, while the
 * finishing passes work in place on a whole buffer.
 */
#include "content/sounds/Synth.h"

#include <algorithm>
#include <array>

namespace bulwark::content::synth {

namespace {
constexpr int kTable = 4096;
// The extra last entry lets Sine read t[i + 1] without wrapping.
const std::array<float, kTable + 1>& SineTable() {
    static const std::array<float, kTable + 1> table = [] {
        std::array<float, kTable + 1> t{};
        for (int i = 0; i <= kTable; ++i)
            t[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * i / kTable));
        return t;
    }();
    return table;
}
} // namespace

float Sine(float phase) {
    const auto& t = SineTable();
    const float x = (phase - std::floor(phase)) * kTable;
    // A tiny negative phase can round to exactly 1, giving index 4096; the clamp keeps the pair in
    // the table.
    const int i = std::min(static_cast<int>(x), kTable - 1);
    const float f = x - static_cast<float>(i);
    return t[i] + (t[i + 1] - t[i]) * f;
}

void Svf::Set(float cutoffHz, float q) {
    // The tangent below grows without bound at half the sample rate, so the cutoff stops at 21600
    // Hz.
    const float fc = std::clamp(cutoffHz, 10.0f, kRate * 0.45f);
    const float g = std::tan(kPi * fc / kRate);
    k_ = 1.0f / std::max(q, 0.1f);
    a1_ = 1.0f / (1.0f + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
}

float Adsr::Level(float t, float held) const {
    if (t < 0.0f) return 0.0f;
    auto holding = [this](float u) {
        if (u < attack) return u / attack;
        u -= attack;
        if (u < decay) return 1.0f - (1.0f - sustain) * (u / decay);
        return sustain;
    };
    if (t < held) return holding(t);
    // The release starts from the level actually reached, so an early let-go does not jump: half
    // way through the attack it falls from 0.5.
    const float from = holding(held);
    const float r = t - held;
    return r < release ? from * (1.0f - r / release) : 0.0f;
}

void FadeEdges(std::span<float> s, float inSeconds, float outSeconds) {
    const std::size_t n = s.size();
    if (n == 0) return;
    // The added sample keeps the divisor above zero even for a zero-length fade.
    const std::size_t in = std::min(n, static_cast<std::size_t>(inSeconds * kRate) + 1);
    const std::size_t out = std::min(n, static_cast<std::size_t>(outSeconds * kRate) + 1);
    for (std::size_t i = 0; i < in; ++i)
        s[i] *= 0.5f - 0.5f * std::cos(kPi * static_cast<float>(i) / static_cast<float>(in));
    for (std::size_t i = 0; i < out; ++i)
        s[n - 1 - i] *= 0.5f - 0.5f * std::cos(kPi * static_cast<float>(i) / static_cast<float>(out));
}

void NormalizePeak(std::span<float> s, float peakDb) {
    float peak = 0.0f;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    if (peak <= 0.0f) return;
    const float k = DbToGain(peakDb) / peak;
    for (float& v : s) v *= k;
}

} // namespace bulwark::content::synth
