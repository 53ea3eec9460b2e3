/*
 * Builds the default theme once, on first use, and sets up the component that applies a theme.
 * AddMenuCustomizer creates a new object on every call and does not look for an existing one, so
 * call it once per world.
 */
#include "content/ui/Theme.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace bulwark::content::theme {

const MenuTheme& Default() {
    static const MenuTheme theme{
        Color::FromRGB(0x2b3a6b),  // faces: deep blue
        Color::FromRGB(0xf0f3fc),  // symbols and texts: near white
        Color::FromRGB(0xfcae33),  // accents: amber
        MenuCustomizer::Font{true},
    };
    return theme;
}

MenuCustomizer& AddMenuCustomizer(engine::World& world, const MenuTheme& theme) {
    auto& c = world.CreateObject("MenuCustomizer").AddComponent<MenuCustomizer>();
    c.primaryColor = theme.primary;
    c.secondaryColor = theme.secondary;
    c.tertiaryColor = theme.tertiary;
    c.textFont = theme.font;
    return c;
}

} // namespace bulwark::content::theme
