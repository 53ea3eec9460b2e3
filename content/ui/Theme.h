#pragma once
// The menu colour theme: button faces (primary), symbols and texts (secondary) and
// accents (tertiary), and the labels' font. MenuCustomizer applies it every frame to
// every element that carries a MenuCustomizeObject or a MenuText, in the menu and in
// the game's panels alike. The pairs were picked for contrast: secondary on primary
// is about 10:1, tertiary and secondary on the panel card and the background above 8:1.
#include "engine/Math.h"
#include "scenes/MenuCustomizer.h"

namespace bulwark::engine {
class World;
}

namespace bulwark::content::theme {

using engine::Color;

struct MenuTheme {
    Color primary;
    Color secondary;
    Color tertiary;
    MenuCustomizer::Font font;
};

const MenuTheme& Default();

// Fixed colours the theme does not own.
inline constexpr Color kScreenDim = Color::FromRGB(0x05060c, 0.72f);  // behind a modal panel
inline constexpr Color kCard = Color::FromRGB(0x181d33);               // a panel's face
inline constexpr Color kTextDim = Color::FromRGB(0x9aa3c2);

// An object carrying a MenuCustomizer set to `theme`.
MenuCustomizer& AddMenuCustomizer(engine::World& world, const MenuTheme& theme = Default());

} // namespace bulwark::content::theme
