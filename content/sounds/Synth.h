#pragma once
// Building blocks of the game's synthesised sounds: a seeded random source, band-limited
// oscillators, an envelope, a filter and the finishing steps (edge fades, peak levels).
// Everything is deterministic: the same seed gives the same samples on every run.
// Phases are in turns, [0, 1); `dt` is the frequency divided by the sample rate.
#include <cmath>
#include <cstdint>
#include <span>

namespace bulwark::content::synth {

constexpr int kRate = 48000;
constexpr float kPi = 3.14159265358979f;

// Small, fast generator (xorshift*). Fixed seeds keep the sounds identical across runs.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {
        if (s_ == 0) s_ = 1;
    }
    std::uint32_t Next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return static_cast<std::uint32_t>((s_ * 0x2545F4914F6CDD1Dull) >> 32);
    }
    float Uniform() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
    float Bipolar() { return Uniform() * 2.0f - 1.0f; }                                  // [-1, 1)
    int Below(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<std::uint32_t>(n)) : 0; }

private:
    std::uint64_t s_;
};

inline float MidiToHz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }
inline float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }
// Per-sample factor of an exponential decay with time constant `tau` seconds.
inline float DecayFactor(float tau) { return std::exp(-1.0f / (tau * kRate)); }

float Sine(float phase);  // table lookup, interpolated

inline float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}
inline float Saw(float phase, float dt) { return 2.0f * phase - 1.0f - PolyBlep(phase, dt); }
inline float Square(float phase, float dt, float width = 0.5f) {
    float v = phase < width ? 1.0f : -1.0f;
    v += PolyBlep(phase, dt);
    float shifted = phase + 1.0f - width;
    if (shifted >= 1.0f) shifted -= 1.0f;
    return v - PolyBlep(shifted, dt);
}
inline float Triangle(float phase) { return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase; }
inline float Advance(float& phase, float dt) {
    const float p = phase;
    phase += dt;
    if (phase >= 1.0f) phase -= 1.0f;
    return p;
}
// Gentle saturation, about tanh for |x| < 3.
inline float SoftClip(float x) {
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// State-variable filter (trapezoidal): stable when its cutoff moves every few samples.
class Svf {
public:
    void Set(float cutoffHz, float q = 0.707f);
    void Reset() { ic1_ = ic2_ = 0.0f; }
    float Low(float x) { return Tick(x), low_; }
    float Band(float x) { return Tick(x), band_; }
    float High(float x) { return Tick(x), x - k_ * band_ - low_; }

private:
    void Tick(float x) {
        const float v3 = x - ic2_;
        band_ = a1_ * ic1_ + a2_ * v3;
        low_ = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0f * band_ - ic1_;
        ic2_ = 2.0f * low_ - ic2_;
    }
    float k_ = 1.414f, a1_ = 1, a2_ = 0, a3_ = 0;
    float ic1_ = 0, ic2_ = 0, low_ = 0, band_ = 0;
};

// Attack, decay to sustain while held, release after; seconds.
struct Adsr {
    float attack = 0.005f, decay = 0.1f, sustain = 0.7f, release = 0.1f;
    float Level(float t, float held) const;
};

// Raised-cosine fades at both ends, so a clip starts and ends on silence.
void FadeEdges(std::span<float> s, float inSeconds, float outSeconds);
// Scales to the given peak (dBFS); silence stays silence.
void NormalizePeak(std::span<float> s, float peakDb);

} // namespace bulwark::content::synth
