#pragma once
// Applies the menu colour theme and font. Every frame it finds every MenuCustomizeObject
// and every MenuText on active objects and rewrites their colours and fonts, so a theme
// change shows in the next frame and an element that appears later (a panel switched on,
// a clone) takes the theme in its first frame. Holds no state between frames; the two
// lists keep their capacity, so a steady menu allocates nothing per frame.
#include "engine/Component.h"
#include "engine/Math.h"

#include <vector>

namespace bulwark {

class MenuCustomizeObject;
class MenuText;

class MenuCustomizer : public engine::Component {
public:
    // The labels' font: the renderer's built-in face, in one of its weights.
    struct Font {
        bool bold = false;
        friend bool operator==(const Font&, const Font&) = default;
    };

    // Settings.
    engine::Color primaryColor;
    engine::Color secondaryColor;
    engine::Color tertiaryColor;
    Font textFont;

    void Update() override;

private:
    void DeactivateThis() { SetEnabled(false); }

    std::vector<MenuCustomizeObject*> customizeObjects;
    std::vector<MenuText*> menuTexts;
};

} // namespace bulwark
