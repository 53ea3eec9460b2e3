#pragma once
// The game's sound effects, made from nothing: mono samples at synth::kRate, shaped with
// envelopes, faded in and out over a few milliseconds so nothing clicks, and levelled to a
// common peak (-3 dBFS; the button click sits lower, it plays under the finger).
#include <vector>

namespace bulwark::content {

// A block being hit: a short mallet-like tone. Tier 0 is the weakest block, the highest
// and shortest sound; each tier up sounds a pentatonic step lower and rings longer.
std::vector<float> MakeBlockHit(int tier);
constexpr int kBlockHitTiers = 8;
std::vector<float> MakeShot();         // the cannon firing a volley
std::vector<float> MakePickup();       // a bonus collected: a rising sparkle
std::vector<float> MakeGameOver();     // a falling, sighing phrase
std::vector<float> MakeButtonClick();  // a soft tick

} // namespace bulwark::content
