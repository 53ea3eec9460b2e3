/*
 * Builds a track by addition: each part walks the bars, turns the bar's chord degree into MIDI
 * notes and mixes cached renders of them into one shared output. The melody collects in a buffer
 * of its own first, so that the echo repeats it and nothing else. Bass, drum playing, drum takes
 * and each phrase have separately seeded generators, so a change to one part leaves the random
 * choices of the others alone. Clipping, fades and levelling come last, on the finished sum.
 */
#include "content/sounds/MusicSynth.h"

#include "content/sounds/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <string_view>

namespace bulwark::content {

using namespace synth;

namespace {

constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};

// Rounds down for a positive b, where plain division rounds towards zero: -1 / 7 gives -1 here, so
// a degree just below the tonic falls in the octave beneath.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// --- instruments ---
// Each renders one note at unit gain into a fresh buffer; the parts mix copies of them.

std::vector<float> NoteBuffer(float seconds) {
    return std::vector<float>(static_cast<std::size_t>(seconds * kRate), 0.0f);
}

// The buffer runs past `held` by the release time, so the tail is part of the note. The two saws
// start at different phases, which keeps them from beginning in step, and the filter opens with
// the envelope: at energy 0.3 the cutoff moves between 750 and 1650 Hz.
std::vector<float> PadNote(float midi, float held, float energy) {
    const Adsr env{0.12f, 0.7f, 0.65f, 0.6f};
    std::vector<float> out = NoteBuffer(held + env.release);
    const float f = MidiToHz(midi);
    const float dtA = f * 1.0046f / kRate, dtB = f * 0.9954f / kRate;  // +-8 cents: a slow chorus
    float pa = 0.13f, pb = 0.61f;
    Svf lp;
    const float base = 600.0f + 500.0f * energy;
    for (std::size_t j = 0; j < out.size(); ++j) {
        const float level = env.Level(static_cast<float>(j) / kRate, held);
        // Set computes a tangent, so the cutoff is refreshed only every 32 samples, about 0.7 ms.
        if (j % 32 == 0) lp.Set(base + 900.0f * level, 0.8f);
        const float v = 0.5f * (Saw(Advance(pa, dtA), dtA) + Saw(Advance(pb, dtB), dtB));
        out[j] = level * lp.Low(v);
    }
    return out;
}

std::vector<float> BassNote(float midi, float held, float energy) {
    const Adsr env{0.004f, 0.18f, 0.6f, 0.05f};
    std::vector<float> out = NoteBuffer(held + env.release);
    const float dt = MidiToHz(midi) / kRate;
    float pa = 0, pb = 0.25f, filterEnv = 1.0f;
    const float k = DecayFactor(0.09f);
    Svf lp;
    for (std::size_t j = 0; j < out.size(); ++j) {
        // The cutoff falls with a time constant of 90 ms towards 170 Hz, which gives the note its
        // bite at the start; at energy 0.85 it begins at 1635 Hz.
        if (j % 16 == 0) lp.Set(170.0f + (700.0f + 900.0f * energy) * filterEnv, 1.1f);
        const float v = 0.6f * Saw(Advance(pa, dt), dt) + 0.4f * Square(Advance(pb, dt), dt);
        out[j] = env.Level(static_cast<float>(j) / kRate, held) * lp.Low(v);
        filterEnv *= k;
    }
    return out;
}

std::vector<float> LeadNote(float midi, float held) {
    const Adsr env{0.012f, 0.18f, 0.55f, 0.12f};
    std::vector<float> out = NoteBuffer(held + env.release);
    const float f = MidiToHz(midi);
    float pa = 0, pb = 0, vib = 0;
    Svf lp;
    for (std::size_t j = 0; j < out.size(); ++j) {
        const float t = static_cast<float>(j) / kRate;
        const float level = env.Level(t, held);
        if (j % 32 == 0) lp.Set(2200.0f + 1600.0f * level, 0.7f);
        // The vibrato waits 0.18 s and reaches full depth at 0.38 s, so short notes stay steady
        // and only long ones sway.
        const float depth = 0.007f * std::clamp((t - 0.18f) / 0.2f, 0.0f, 1.0f);  // about 0.12 semitone
        const float dt = f * (1.0f + depth * Sine(Advance(vib, 5.0f / kRate))) / kRate;
        const float v = 0.65f * Triangle(Advance(pa, dt)) + 0.35f * Square(Advance(pb, dt), dt);
        out[j] = level * lp.Low(v);
    }
    return out;
}

// The length is fixed, whatever the caller holds: after 0.25 s the 70 ms decay has fallen to about
// 3 percent.
std::vector<float> Pluck(float midi) {
    std::vector<float> out = NoteBuffer(0.25f);
    const float dt = MidiToHz(midi) / kRate;
    float p = 0, e = 1;
    const float k = DecayFactor(0.07f);
    Svf lp;
    lp.Set(3000.0f, 0.7f);
    for (std::size_t j = 0; j < out.size(); ++j) {
        const float attack = std::min(1.0f, static_cast<float>(j) / (0.002f * kRate));
        out[j] = attack * e * lp.Low(Square(Advance(p, dt), dt, 0.25f));
        e *= k;
    }
    return out;
}

enum class Drum { Kick, Snare, Hat, OpenHat, Crash };
constexpr int kDrumKinds = 5;

// Snare and cymbals draw their noise from the shared generator, so successive takes differ, and
// the order in which takes are rendered decides how each one sounds.
std::vector<float> DrumHit(Drum drum, Rng& rng) {
    const float attackSamples = 0.001f * kRate;
    std::vector<float> out;
    switch (drum) {
    case Drum::Kick: {
        out = NoteBuffer(0.4f);
        float p = 0, e = 1, sweep = 1;
        const float k = DecayFactor(0.22f), ks = DecayFactor(0.03f);
        for (std::size_t j = 0; j < out.size(); ++j) {
            const float a = std::min(1.0f, static_cast<float>(j) / attackSamples);
            // The pitch drops from 156 Hz towards 46 Hz and passes about 86 Hz after 30 ms; that
            // fall is the thump.
            out[j] = 0.55f * a * e * Sine(Advance(p, (46.0f + 110.0f * sweep) / kRate));
            e *= k, sweep *= ks;
        }
        break;
    }
    case Drum::Snare: {
        out = NoteBuffer(0.28f);
        float p = 0, eTone = 1, eNoise = 1;
        const float kt = DecayFactor(0.05f), kn = DecayFactor(0.11f);
        Svf band, high;
        band.Set(1800.0f, 0.7f);
        high.Set(5000.0f, 0.7f);
        for (std::size_t j = 0; j < out.size(); ++j) {
            const float a = std::min(1.0f, static_cast<float>(j) / attackSamples);
            const float n = rng.Bipolar();
            // One noise sample feeds both filters. The tone dies away in half the time of the
            // noise, so a hit starts with body and ends as a rattle.
            const float v = 0.5f * Sine(Advance(p, 185.0f / kRate)) * eTone +
                            (0.8f * band.Band(n) + 0.35f * high.High(n)) * eNoise;
            out[j] = 0.32f * a * v;
            eTone *= kt, eNoise *= kn;
        }
        break;
    }
    case Drum::Hat:
    case Drum::OpenHat:
    case Drum::Crash: {
        const float tau = drum == Drum::Hat ? 0.018f : drum == Drum::OpenHat ? 0.12f : 0.9f;
        const float gain = drum == Drum::Hat ? 0.10f : drum == Drum::OpenHat ? 0.07f : 0.09f;
        // Six time constants are long enough to fade to nearly nothing: 0.11 s for the hat and
        // 0.72 s for the open hat. The crash would need 5.4 s and is cut at 2.5 s.
        out = NoteBuffer(std::min(2.5f, tau * 6.0f));
        float e = 1;
        const float k = DecayFactor(tau);
        Svf high;
        high.Set(drum == Drum::Crash ? 4500.0f : 7000.0f, 0.7f);
        for (std::size_t j = 0; j < out.size(); ++j) {
            const float a = std::min(1.0f, static_cast<float>(j) / attackSamples);
            out[j] = gain * a * e * high.High(rng.Bipolar());
            e *= k;
        }
        break;
    }
    }
    return out;
}

// Notes recur (the same chord, the same bass note, the same length), so each distinct one
// is rendered once and mixed in as often as it plays: most of a track is copies.
class NoteCache {
public:
    // Calls `render` only on a miss. The length is compared in whole samples, so equal notes match
    // in spite of float rounding. Energy also shapes pad and bass but is not in the key, so a
    // cache must serve a single plan.
    template <class Render>
    const std::vector<float>& Get(int instrument, int midi, std::size_t heldSamples, Render render) {
        for (const Entry& e : entries_)
            if (e.instrument == instrument && e.midi == midi && e.held == heldSamples) return e.samples;
        entries_.push_back({instrument, midi, heldSamples, render()});
        return entries_.back().samples;
    }

private:
    struct Entry {
        int instrument, midi;
        std::size_t held;
        std::vector<float> samples;
    };
    std::deque<Entry> entries_;  // references stay valid as it grows
};

void MixInto(std::span<float> target, std::size_t from, const std::vector<float>& note, float gain) {
    // This test must come before the subtraction below, which would wrap for a start past the end.
    // A note that overruns the buffer is cut.
    if (from >= target.size()) return;
    const std::size_t n = std::min(note.size(), target.size() - from);
    float* out = target.data() + from;
    for (std::size_t j = 0; j < n; ++j) out[j] += gain * note[j];
}

enum Instrument { kPad, kBass, kLead, kPluck };

// State shared by the parts of one track. It refers to the plan and the output without owning
// them, so both must outlive it.
struct Song {
    const SongPlan& plan;
    std::span<float> out;
    std::vector<float> lead;  // the melody before its echo
    NoteCache notes;
    std::array<std::array<std::vector<float>, 4>, kDrumKinds> drums;  // four takes of each
    const std::array<int, 7>& scale;
    float beat, bar;

    Song(const SongPlan& p, std::span<float> o)
        : plan(p), out(o), lead(o.size(), 0.0f), scale(p.minor ? kMinor : kMajor), beat(60.0f / p.bpm),
          bar(4.0f * 60.0f / p.bpm) {
        // The multiple of 7 plus 3 keeps this stream apart from the bass and drum generators in
        // RenderSong, which add 1 and 2.
        Rng rng(p.seed * 7 + 3);
        for (int d = 0; d < kDrumKinds; ++d)
            for (auto& take : drums[static_cast<std::size_t>(d)]) take = DrumHit(static_cast<Drum>(d), rng);
    }

    // Start and length are in seconds and the gain is applied while mixing, so one cached note
    // serves every loudness. Lead notes go to their own buffer and are not heard until PlayMelody
    // adds them to the output.
    void Play(Instrument instrument, float start, float held, int midi, float gain) {
        const float m = static_cast<float>(midi);
        const auto& note = notes.Get(instrument, midi, At(held), [&] {
            switch (instrument) {
            case kPad: return PadNote(m, held, plan.energy);
            case kBass: return BassNote(m, held, plan.energy);
            case kLead: return LeadNote(m, held);
            case kPluck: break;
            }
            return Pluck(m);
        });
        MixInto(instrument == kLead ? std::span<float>(lead) : out, At(start), note, gain);
    }
    void Hit(Drum drum, float start, float velocity, Rng& rng) {
        const auto& takes = drums[static_cast<std::size_t>(drum)];
        MixInto(out, At(start), takes[static_cast<std::size_t>(rng.Below(4))], velocity);
    }

    // MIDI note of a scale degree counted from the tonic at `base`.
    int Note(int degree, int base) const {
        // The double remainder brings negative degrees into 0..6. In minor with base 60, degree 9
        // gives 60 + 12 + 3 = 75 and degree -1 gives 60 - 12 + 10 = 58.
        return base + 12 * FloorDiv(degree, 7) + scale[static_cast<std::size_t>(((degree % 7) + 7) % 7)];
    }
    int ChordDegree(int b) const {
        const auto& prog = plan.progression;
        return prog.empty() ? 0 : prog[static_cast<std::size_t>(b) % prog.size()];
    }
    std::size_t At(float seconds) const { return static_cast<std::size_t>(std::max(0.0f, seconds) * kRate); }
    bool Intro(int b) const { return b < plan.introBars; }
    bool Ending(int b) const { return b >= plan.bars - 2; }
    bool Final(int b) const { return b == plan.bars - 1; }
    bool Breakdown(int b) const {
        return plan.breakdownBar >= 0 && b >= plan.breakdownBar && b < plan.breakdownBar + 2;
    }
    // Meaningful only from the end of the intro on: before it the difference is negative, so
    // callers rule the intro out first.
    int Section(int b) const { return (b - plan.introBars) / 8; }
    bool SectionEnd(int b) const { return !Intro(b) && (b - plan.introBars) % 8 == 7; }
    bool SectionStart(int b) const { return !Intro(b) && (b - plan.introBars) % 8 == 0; }
};


// --- parts ---

void PlayPad(Song& s) {
    const int base = s.plan.root;
    for (int b = 0; b < s.plan.bars; ++b) {
        const int d = s.ChordDegree(b);
        const int tones = s.plan.sevenths ? 4 : 3;
        // The last chord is held half a second into the tail and its 0.6 s release follows, so it
        // ends well before the 2 s tail does.
        const float held = s.Final(b) ? s.bar + 0.5f : s.bar;
        const float gain = (s.Intro(b) ? 0.09f : 0.075f) * (s.plan.sevenths ? 0.85f : 1.0f);
        // Stacks thirds on the chord degree. The octave is counted from the key's tonic, not the
        // chord's root, so chords get inverted: degree 5 over A minor at 57 gives 65, 69, 72,
        // which fold to 65, 57, 60.
        for (int i = 0; i < tones; ++i) {
            // Keep every chord tone within one octave above the root: close, smooth voicing.
            int midi = s.Note(d + 2 * i, base);
            while (midi >= base + 12) midi -= 12;
            s.Play(kPad, b * s.bar, held, midi, gain);
        }
    }
}

void PlayBass(Song& s, Rng& rng) {
    const float eighth = s.beat / 2;
    for (int b = 0; b < s.plan.bars; ++b) {
        const int d = s.ChordDegree(b);
        // Two octaves below the pad: with tonic 52, degree 5 gives 28 + 8 = 36.
        int root = s.Note(d, s.plan.root - 24);
        while (root >= s.plan.root - 12) root -= 12;
        const int fifth = root + 7, octave = root + 12;
        const float t0 = b * s.bar;
        const float gain = 0.3f;
        if (s.Final(b)) {
            s.Play(kBass, t0, s.bar, root, gain);
            continue;
        }
        if (s.Intro(b) || s.Breakdown(b)) {
            s.Play(kBass, t0, s.bar * 0.9f, root, gain * 0.8f);
            continue;
        }
        // The calm pattern: a long root on beat one, another on beat three, and a short fifth as a
        // lead-in to the next bar.
        if (s.plan.energy < 0.5f) {
            s.Play(kBass, t0, 1.4f * s.beat, root, gain);
            s.Play(kBass, t0 + 2 * s.beat, 0.9f * s.beat, root, gain);
            s.Play(kBass, t0 + 3.5f * s.beat, 0.45f * s.beat, fifth, gain * 0.8f);
            continue;
        }
        // Driving eighths with an octave jump or a fifth here and there.
        for (int i = 0; i < 8; ++i) {
            int note = root;
            if (i == 3 || i == 7) note = octave;
            else if (i == 5 && rng.Below(2) == 0) note = fifth;
            // Holding 80 percent of the eighth leaves room for the release: at 124 bpm that is 194
            // of 242 ms, and the 50 ms release about fills the gap, so notes stay separate.
            s.Play(kBass, t0 + i * eighth, eighth * 0.8f, note, gain * (i % 2 ? 0.8f : 1.0f));
        }
    }
}

// A 2-bar phrase, in eighths: 'x' a note starts, '-' it holds, '.' rest.
constexpr std::array<std::string_view, 4> kCalmRhythms = {"x---x---x-x-x---", "x-----x-x---x---",
                                                          "x--x--x-x-------", "x---x-x-x---x---"};
// Both tables need four strings of 16 characters, since PlayPhrase draws one with Below(4) and
// indexes all 16 slots. Each string has an 'x' at slots 0 and 8, where PlayPhrase moves the tune
// onto a chord tone.
constexpr std::array<std::string_view, 4> kDrivingRhythms = {"x-x-x-.xx-x-x---", "x.xx.x-xx-x-x---",
                                                             "x-xxx---x-x-x-x-", "x--x--x-x--x-x--"};

// Chord tones lie 0, 2 and 4 degrees above the chord's root in any octave, so one is always within
// reach. The search runs upwards and needs a strictly smaller distance, so a tie goes to the lower
// tone: degree 3 over chord 0 gives 2.
int NearestChordTone(int degree, int chordDegree) {
    int best = degree, bestDist = 99;
    for (int cand = degree - 3; cand <= degree + 3; ++cand) {
        const int rel = ((cand - chordDegree) % 7 + 7) % 7;
        if (rel != 0 && rel != 2 && rel != 4) continue;
        if (std::abs(cand - degree) < bestDist) {
            best = cand;
            bestDist = std::abs(cand - degree);
        }
    }
    return best;
}

// The seed fixes the rhythm and the random steps, while the chords come from the bars. A phrase
// repeated over other chords therefore keeps its shape but bends to fit them.
void PlayPhrase(Song& s, int firstBar, std::uint64_t seed, bool cadence) {
    Rng rng(seed);
    const auto& rhythms = s.plan.energy < 0.5f ? kCalmRhythms : kDrivingRhythms;
    const std::string_view rhythm = rhythms[static_cast<std::size_t>(rng.Below(4))];
    const float eighth = s.beat / 2;
    const int base = s.plan.root + 12;  // degrees 0..11 span the melody's octave and a half
    int degree = 2 + 2 * rng.Below(2);
    // Repeated entries are weights: half the draws move by a single degree, and leaps of three are
    // rare.
    static constexpr std::array<int, 12> kSteps = {-2, -1, -1, -1, 0, 1, 1, 1, 2, 2, 3, -3};
    for (int slot = 0; slot < 16; ++slot) {
        if (rhythm[static_cast<std::size_t>(slot)] != 'x') continue;
        int length = 1;
        while (slot + length < 16 && rhythm[static_cast<std::size_t>(slot + length)] == '-') ++length;
        const int bar = firstBar + slot / 8;
        const int chord = s.ChordDegree(bar);
        const bool last = rhythm.find('x', static_cast<std::size_t>(slot + 1)) == std::string_view::npos;
        if (slot % 8 == 0) {
            degree = NearestChordTone(degree, chord);
        } else {
            degree += kSteps[static_cast<std::size_t>(rng.Below(12))];
            // Turns the line back towards its range: -1 becomes 1 and 12 becomes 9.
            if (degree < 0) degree += 2;
            if (degree > 11) degree -= 3;
        }
        if (last && cadence) {  // come to rest on the chord's root
            int best = degree;
            // Seven neighbouring degrees contain exactly one root, so there is no tie to settle.
            // If that root lies outside 0..11 the note stays where it was.
            for (int cand = degree - 3; cand <= degree + 3; ++cand)
                if (((cand - chord) % 7 + 7) % 7 == 0 && cand >= 0 && cand <= 11) best = cand;
            degree = best;
        }
        const float start = firstBar * s.bar + slot * eighth;
        s.Play(kLead, start, length * eighth * 0.92f, s.Note(degree, base), 0.16f);
    }
}

void PlayMelody(Song& s) {
    // Each section's four phrases: the first returns as the third, so the tune repeats.
    static constexpr std::array<int, 4> kPhraseOrder = {0, 1, 0, 2};
    // A phrase needs two whole bars before the two-bar ending, hence the test on b + 1: with 32
    // bars and a 4-bar intro the last phrase starts at bar 28.
    for (int b = s.plan.introBars; b + 1 < s.plan.bars - 2; b += 2) {
        if (s.Breakdown(b) || s.Breakdown(b + 1)) continue;
        const int section = s.Section(b) % 2;
        const int phrase = ((b - s.plan.introBars) % 8) / 2;
        // Equal seeds are what make the tune return. With plan seed 23, the first and third
        // phrases of an even section both get 23000, and the last phrase of an odd section gets
        // 23012.
        const std::uint64_t seed = s.plan.seed * 1000 + section * 10 + kPhraseOrder[static_cast<std::size_t>(phrase)];
        PlayPhrase(s, b, seed, phrase == 1 || phrase == 3);
    }
    // The echo: a dotted eighth, softened a little on each repeat.
    const std::size_t delay = s.At(0.75f * s.beat);
    // A ring buffer exactly one delay long: reading a slot before overwriting it yields what was
    // stored one delay ago. At 96 bpm that is 22500 samples.
    std::vector<float> line(delay, 0.0f);
    float damp = 0.0f;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < s.out.size(); ++i) {
        const float echoed = line[pos];
        // A one-pole low-pass inside the feedback path, so each trip round the line loses treble
        // as well as two thirds of its level.
        damp += 0.35f * (echoed - damp);
        line[pos] = s.lead[i] + 0.33f * damp;
        if (++pos == delay) pos = 0;
        // The dry melody joins the mix here too, so this loop has to follow the last phrase. It
        // runs through the tail, where the final echoes die out.
        s.out[i] += s.lead[i] + 0.28f * echoed;
    }
}

void PlayArpeggio(Song& s) {
    if (s.plan.energy < 0.5f) return;
    const float sixteenth = s.beat / 4;
    static constexpr std::array<int, 8> kPattern = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int b = 0; b < s.plan.bars - 2; ++b) {
        const bool bSection = !s.Intro(b) && s.Section(b) % 2 == 1;
        // Plays in every second section, and in a breakdown to fill the space the drums leave.
        if (!bSection && !s.Breakdown(b)) continue;
        const int d = s.ChordDegree(b);
        for (int i = 0; i < 16; ++i) {
            const int step = kPattern[static_cast<std::size_t>(i % 8)];
            // Step 3 is the root an octave up; 2 * step would give the seventh instead.
            const int degree = step == 3 ? d + 7 : d + 2 * step;
            s.Play(kPluck, b * s.bar + i * sixteenth, 0.0f, s.Note(degree, s.plan.root + 12), 0.05f);
        }
    }
}

void PlayDrums(Song& s, Rng& rng) {
    const float sixteenth = s.beat / 4;
    const bool driving = s.plan.energy >= 0.5f;
    auto hit = [&](Drum d, int b, int step, float velocity) {
        // Each hit varies by up to 8 percent in loudness and then draws a take. Both use the same
        // generator, so adding or removing one hit changes all later ones.
        s.Hit(d, b * s.bar + step * sixteenth, velocity * (0.92f + 0.16f * rng.Uniform()), rng);
    };
    for (int b = 0; b < s.plan.bars; ++b) {
        if (s.Final(b)) {
            hit(Drum::Kick, b, 0, 1.0f);
            hit(Drum::Crash, b, 0, 1.0f);
            break;
        }
        if (s.SectionStart(b)) hit(Drum::Crash, b, 0, 0.8f);
        if (s.Intro(b)) {
            if (driving)
                for (int i = 0; i < 16; i += 2) hit(Drum::Hat, b, i, i % 4 ? 0.5f : 0.8f);
            // A single kick on beat four of the last intro bar leads into the first section.
            if (driving && b == s.plan.introBars - 1) hit(Drum::Kick, b, 12, 0.8f);
            continue;
        }
        const bool breakdown = s.Breakdown(b);
        const bool fill = s.SectionEnd(b) && !s.Ending(b) && !breakdown;
        for (int i = 0; i < 16; ++i) {
            // Driving songs kick on every beat; calm ones on beats one and three, with an extra
            // kick at step 10 of odd bars.
            const bool kick = driving ? i % 4 == 0 : (i == 0 || i == 8 || (i == 10 && b % 2 == 1));
            if (kick && !breakdown) hit(Drum::Kick, b, i, 1.0f);
            if ((i == 4 || i == 12) && !breakdown && !(fill && i == 12)) hit(Drum::Snare, b, i, driving ? 1.0f : 0.6f);
            // The fill replaces the snare on beat four with four sixteenths that grow from 0.5 to
            // 0.95.
            if (fill && i >= 12) hit(Drum::Snare, b, i, 0.5f + 0.15f * (i - 12));
            if (driving) {
                static constexpr std::array<float, 4> kAccent = {0.9f, 0.45f, 0.7f, 0.45f};
                if (i == 14 && b % 2 == 1) hit(Drum::OpenHat, b, i, 0.9f);
                else hit(Drum::Hat, b, i, kAccent[static_cast<std::size_t>(i % 4)]);
            } else if (i % 2 == 0) {
                hit(Drum::Hat, b, i, i % 4 ? 0.45f : 0.7f);
            }
        }
        // A snare roll over the last two beats of the breakdown rises from 0.3 to 0.79 and brings
        // the beat back.
        if (breakdown && b == s.plan.breakdownBar + 1)
            for (int i = 8; i < 16; ++i) hit(Drum::Snare, b, i, 0.3f + 0.07f * (i - 8));
    }
}

} // namespace

// For example, 20 bars at 96 bpm last 50 s, and the tail makes 52 s, or 2496000 frames.
double SongSeconds(const SongPlan& plan) { return plan.bars * 4.0 * 60.0 / plan.bpm + kSongTailSeconds; }

std::size_t SongFrames(const SongPlan& plan) { return static_cast<std::size_t>(SongSeconds(plan) * kRate); }

// The parts add to `out`, so it must arrive zeroed.
void RenderSong(const SongPlan& plan, std::span<float> out) {
    Song song(plan, out);
    Rng bassRng(plan.seed * 7 + 1), drumRng(plan.seed * 7 + 2);
    PlayPad(song);
    PlayBass(song, bassRng);
    PlayMelody(song);
    PlayArpeggio(song);
    PlayDrums(song, drumRng);
    // Rounds off the peaks where many notes coincide. Levelling comes after the clip and the
    // fades, since either can change the peak it measures.
    for (float& v : out) v = SoftClip(v * 1.2f);
    FadeEdges(out, 0.01f, 1.0f);
    NormalizePeak(out, kSongPeakDb);
}

} // namespace bulwark::content
