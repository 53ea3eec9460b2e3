#pragma once
// The game's music, composed and played by code: a plan (tempo, key, chord progression,
// energy) becomes a whole track with pad chords, a bass line, a melody with an echo, an
// arpeggio in the busier sections and drums made from noise and swept sines.
//
// Form: an intro without melody, then 8-bar sections that alternate two melodies (each
// built of 2-bar phrases that repeat, so the tune is recognisable), a fill at the end of
// each section, an optional 2-bar breakdown, and a 2-bar ending on the tonic that rings
// out. Mono at synth::kRate, peak kSongPeakDb (below the effects), silent at both ends.
// Deterministic: the plan's seed fixes every choice.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bulwark::content {

struct SongPlan {
    std::string name;
    float bpm = 110;
    int bars = 24;
    int root = 57;                 // MIDI note of the key's tonic, in the pad's octave
    bool minor = true;
    std::vector<int> progression;  // scale degree (0..6) of each bar's chord, cycled
    bool sevenths = false;         // four-note chords
    float energy = 0.5f;           // 0 calm .. 1 driving: drums, bass rhythm, arpeggio
    int introBars = 2;
    int breakdownBar = -1;         // first of two bars without kick and snare; -1 none
    std::uint64_t seed = 1;
};

constexpr float kSongTailSeconds = 2.0f;  // after the last bar, for the final chord to ring
constexpr float kSongPeakDb = -8.0f;      // continuous, so it sits well below the effects

std::size_t SongFrames(const SongPlan& plan);
double SongSeconds(const SongPlan& plan);
// Writes the track into `out`, which holds SongFrames(plan) zeroed samples.
void RenderSong(const SongPlan& plan, std::span<float> out);

} // namespace bulwark::content
