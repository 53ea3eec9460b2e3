/*
 * Keeps the seven block colours in constant storage, strongest first, and hands them out as a
 * read-only view.
 */
#include "content/ui/Palette.h"

#include <array>

namespace bulwark::content::palette {

namespace {
// Samples at 0.46, 0.55, 0.64, 0.73, 0.82, 0.91 and 1.0 of the map.
constexpr std::array<Color, 7> kStrengths = {
    Color::FromRGB(0xc13b82), Color::FromRGB(0xd6566d), Color::FromRGB(0xe87159), Color::FromRGB(0xf58e45),
    Color::FromRGB(0xfcae33), Color::FromRGB(0xfbd225), Color::FromRGB(0xf0f921),
};
} // namespace

// The span points at static data, so it stays valid after the call.
std::span<const Color> BlockStrengths() { return kStrengths; }

} // namespace bulwark::content::palette
