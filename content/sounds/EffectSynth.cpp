/*
 * Builds short game sounds as float sample buffers, calculated from oscillators, filtered noise
 * and decaying envelopes rather than loaded from recordings. Each maker sizes a zeroed buffer in
 * seconds, fills it sample by sample, then passes it through the same closing step for edge fades
 * and peak level before returning it by value. Oscillator phases, envelopes and filters are
 * locals, so calls share no running state, and the noise generators start from fixed seeds.
 */
#include "content/sounds/EffectSynth.h"

#include "content/sounds/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace bulwark::content {

using namespace synth;

namespace {

constexpr float kEffectPeakDb = -3.0f;

std::vector<float> Buffer(float seconds) { return std::vector<float>(static_cast<std::size_t>(seconds * kRate), 0.0f); }

void Finish(std::vector<float>& s, float fadeIn, float fadeOut, float peakDb) {
    // Fading comes first so that the peak is measured on the faded samples; the other way round, a
    // peak lying inside a fade would end up below the requested level.
    FadeEdges(s, fadeIn, fadeOut);
    NormalizePeak(s, peakDb);
}

} // namespace

std::vector<float> MakeBlockHit(int tier) {
    // C major pentatonic, falling: the stronger the block, the deeper the knock.
    static constexpr std::array<int, kBlockHitTiers> kNotes = {84, 81, 79, 76, 74, 72, 69, 67};
    // Out-of-range tiers take the nearest end, which keeps the table index valid. The clamped
    // value also drives decay and length: tier 3 gives note 76, tau 0.081 and a buffer of 0.265 s.
    tier = std::clamp(tier, 0, kBlockHitTiers - 1);
    const float f = MidiToHz(static_cast<float>(kNotes[tier]));
    const float tau = 0.045f + 0.012f * tier;
    std::vector<float> s = Buffer(0.16f + 0.035f * tier);
    Rng rng(1000 + tier);
    Svf click;
    click.Set(std::min(4.0f * f, 7000.0f), 1.2f);
    float p1 = 0, p2 = 0, p3 = 0;
    float e1 = 1, e2 = 1, e3 = 1, en = 1;
    const float k1 = DecayFactor(tau), k2 = DecayFactor(tau * 0.3f), k3 = DecayFactor(tau * 0.12f),
                kn = DecayFactor(0.004f);
    float drop = 1.0f;
    const float kd = DecayFactor(0.006f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float bend = 1.0f + 0.35f * drop;  // the knock lands slightly sharp
        const float attack = std::min(1.0f, t / 0.0015f);
        // The partials at 2.76 and 5.4 times the base are not whole multiples, which gives a
        // struck, bell-like colour. They use shorter decays than the fundamental, so the tail is
        // nearly a plain sine. Only the lower two follow the bend.
        const float body = Sine(Advance(p1, f * bend / kRate)) * e1 +
                           0.35f * Sine(Advance(p2, 2.76f * f * bend / kRate)) * e2 +
                           0.12f * Sine(Advance(p3, 5.4f * f / kRate)) * e3;
        const float knock = 0.6f * click.Band(rng.Bipolar()) * en;
        s[i] = attack * (body + knock);
        e1 *= k1, e2 *= k2, e3 *= k3, en *= kn, drop *= kd;
    }
    Finish(s, 0.001f, 0.02f, kEffectPeakDb);
    return s;
}

std::vector<float> MakeShot() {
    std::vector<float> s = Buffer(0.32f);
    Rng rng(2001);
    Svf noiseFilter;
    float pTone = 0, pSub = 0;
    float eTone = 1, eNoise = 1, eSub = 1, sweep = 1;
    const float kTone = DecayFactor(0.07f), kNoise = DecayFactor(0.025f), kSub = DecayFactor(0.09f),
                kSweep = DecayFactor(0.03f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // The filter is retuned once per 16 samples instead of on each one. Its cutoff starts at
        // 3000 Hz and sinks towards 400 as sweep decays, while the tone falls from 700 Hz towards
        // 140.
        if (i % 16 == 0) noiseFilter.Set(400.0f + 2600.0f * sweep, 0.8f);
        const float f = 140.0f + 560.0f * sweep;
        const float attack = std::min(1.0f, t / 0.002f);
        const float tone = Sine(Advance(pTone, f / kRate)) * eTone;
        const float sub = 0.5f * Sine(Advance(pSub, (70.0f + 40.0f * sweep) / kRate)) * eSub;
        const float noise = 0.55f * noiseFilter.Low(rng.Bipolar()) * eNoise;
        s[i] = attack * (tone + sub + noise);
        eTone *= kTone, eNoise *= kNoise, eSub *= kSub, sweep *= kSweep;
    }
    Finish(s, 0.001f, 0.03f, kEffectPeakDb);
    return s;
}

std::vector<float> MakePickup() {
    static constexpr std::array<int, 4> kNotes = {84, 88, 91, 96};  // C E G C, rising
    constexpr float kGap = 0.055f;
    std::vector<float> s = Buffer(kGap * 3 + 0.3f);
    Svf tone;
    tone.Set(6000.0f, 0.7f);
    for (std::size_t n = 0; n < kNotes.size(); ++n) {
        const float f = MidiToHz(static_cast<float>(kNotes[n]));
        const std::size_t start = static_cast<std::size_t>(n * kGap * kRate);
        float pa = 0, pb = 0, e = 1;
        const float k = DecayFactor(n + 1 == kNotes.size() ? 0.09f : 0.05f);
        // Each note rings to the end of the buffer, over the later ones, so samples must be added,
        // not assigned. The last starts at 0.165 s and has 0.3 s left.
        for (std::size_t i = start; i < s.size(); ++i) {
            const float t = static_cast<float>(i - start) / kRate;
            const float attack = std::min(1.0f, t / 0.002f);
            s[i] += attack * e * (0.5f * Square(Advance(pa, f / kRate), f / kRate, 0.25f) +
                                  0.4f * Sine(Advance(pb, 2.0f * f / kRate)));
            e *= k;
        }
    }
    // One filter runs over the finished mix in time order, because it carries state from sample to
    // sample.
    for (float& v : s) v = tone.Low(v);
    Finish(s, 0.001f, 0.03f, -4.0f);
    return s;
}

std::vector<float> MakeGameOver() {
    // Three falling steps and a long, wavering last note that sinks away.
    struct Note {
        float midi, start, held;
    };
    static constexpr std::array<Note, 4> kNotes = {Note{67, 0.0f, 0.26f}, Note{66, 0.32f, 0.26f},
                                                   Note{65, 0.64f, 0.26f}, Note{64, 0.96f, 1.05f}};
    std::vector<float> s = Buffer(2.45f);
    for (const Note& note : kNotes) {
        const Adsr env{0.02f, 0.2f, 0.75f, 0.25f};
        // The address test needs the loop to bind by reference; a copied note would never match.
        const bool last = &note == &kNotes.back();
        const std::size_t start = static_cast<std::size_t>(note.start * kRate);
        // The length includes the release, so the first note lasts 0.51 s and overlaps the second,
        // which starts at 0.32 s.
        const std::size_t len = static_cast<std::size_t>((note.held + env.release) * kRate);
        Svf brass;
        float pa = 0, pb = 0;
        for (std::size_t j = 0; j < len && start + j < s.size(); ++j) {
            const float t = static_cast<float>(j) / kRate;
            float midi = note.midi;
            if (last) {
                midi += 0.3f * std::min(1.0f, t / 0.4f) * Sine(5.5f * t);     // vibrato grows in
                // The droop is in semitones and grows with the square of the time past 0.75 s: at
                // 1.25 s it is 2 * 0.5 * 0.5 = 0.5.
                midi -= 2.0f * std::max(0.0f, t - 0.75f) * std::max(0.0f, t - 0.75f);  // and droops
            }
            const float f = MidiToHz(midi);
            const float level = env.Level(t, note.held);
            if (j % 16 == 0) brass.Set(500.0f + 2200.0f * level, 0.9f);
            const float dt = f / kRate;
            // The square runs at half the step, an octave below the saw, and needs its own phase
            // for that.
            const float v = 0.6f * Saw(Advance(pa, dt), dt) + 0.4f * Square(Advance(pb, dt * 0.5f), dt * 0.5f);
            s[start + j] += level * brass.Low(v);
        }
    }
    Finish(s, 0.002f, 0.05f, kEffectPeakDb);
    return s;
}

std::vector<float> MakeButtonClick() {
    std::vector<float> s = Buffer(0.06f);
    Rng rng(3001);
    Svf tick;
    tick.Set(3500.0f, 0.9f);
    float p = 0, e = 1, en = 1;
    const float k = DecayFactor(0.012f), kn = DecayFactor(0.002f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // The pitch starts at 1600 Hz and settles towards 1200; after 0.01 s it is near 1347.
        const float f = 1200.0f + 400.0f * std::exp(-t / 0.01f);
        s[i] = std::min(1.0f, t / 0.001f) * (Sine(Advance(p, f / kRate)) * e + 0.3f * tick.High(rng.Bipolar()) * en);
        e *= k, en *= kn;
    }
    Finish(s, 0.001f, 0.01f, -6.0f);
    return s;
}

} // namespace bulwark::content
