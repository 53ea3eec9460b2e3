#pragma once
// The game's colours. Block strengths use a ramp of monotonic lightness and hue (sampled
// from a perceptually uniform magenta-to-yellow map), so neighbouring strengths stay
// apart for players with any kind of colour-vision deficiency: they can be told apart by
// lightness alone. Index 0 is the strongest block of the wave, the last the weakest; the
// digits on every entry are dark, which keeps at least 3:1 contrast (large bold text).
#include "engine/Math.h"

#include <span>

namespace bulwark::content::palette {

using engine::Color;

// Strongest first.
std::span<const Color> BlockStrengths();

inline constexpr Color kBackground = Color::FromRGB(0x0e1120);
inline constexpr Color kGridLine = Color::FromRGB(0x1b2136);
inline constexpr Color kFieldFill = Color::FromRGB(0x121628);
inline constexpr Color kSaveZoneFill = Color::FromRGB(0x1a2340);
inline constexpr Color kSaveZoneEdge = Color::FromRGB(0x2c3a63);
inline constexpr Color kBlockDigits = Color::FromRGB(0x1a1024);
// Pickups are blue, a hue the block ramp never uses.
inline constexpr Color kPickup = Color::FromRGB(0x56b4e9);
inline constexpr Color kBall = Color::FromRGB(0xf4f7ff);
inline constexpr Color kBallGlow = Color::FromRGB(0x9fd8ff, 0.3f);
inline constexpr Color kBallTrail = Color::FromRGB(0xdff2ff, 0.55f);
// Light over any strength: a sheen that lifts the face's top, the flash of a hit.
inline constexpr Color kBlockShine = Color::FromRGB(0xffffff, 0.3f);
inline constexpr Color kBlockShade = Color::FromRGB(0x1a1024, 0.28f);
inline constexpr Color kHitFlash = Color::FromRGB(0xffffff, 0.75f);
inline constexpr Color kFortress = Color::FromRGB(0x3a4a78);
inline constexpr Color kFortressRim = Color::FromRGB(0x8fa6e0);
inline constexpr Color kCannon = Color::FromRGB(0xdfe6ff);
inline constexpr Color kAimLine = Color::FromRGB(0xdfe6ff, 0.45f);
inline constexpr Color kAimDots = Color::FromRGB(0xf4f7ff, 0.95f);
inline constexpr Color kAimGlow = Color::FromRGB(0x9fd8ff, 0.16f);
inline constexpr Color kText = Color::FromRGB(0xe8ecf8);
inline constexpr Color kTextDim = Color::FromRGB(0x8790b0);
inline constexpr Color kAccent = Color::FromRGB(0xfcae33);

} // namespace bulwark::content::palette
