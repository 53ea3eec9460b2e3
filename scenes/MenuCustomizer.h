#pragma once
// Applies the menu colour theme and font. Every frame it rewrites the colours and fonts of
// every MenuCustomizeObject and every MenuText on active objects, so a theme change shows
// in the next frame and an element that appears later (a panel switched on, a clone)
// takes the theme in its first frame. The world keeps the lists of both kinds as they are
// attached, so it searches nothing and allocates nothing per frame.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bulwark {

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
};

} // namespace bulwark
