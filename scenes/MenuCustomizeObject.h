#pragma once
// One menu element's share of the colour theme: which of its images take the primary,
// secondary and tertiary colour, and which labels take the secondary colour.
// UpdateColors recolours them in that order; at the first empty slot (a widget that is
// gone or was never set) it stops and logs "<object description>customize error". The
// line is logged when the element turns broken, not again every frame while it stays so.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

#include <vector>

namespace bulwark::engine {
class UIImage;
class UIText;
} // namespace bulwark::engine

namespace bulwark {

class MenuCustomizeObject : public engine::Component {
public:
    // Settings.
    std::vector<engine::Ref<engine::UIImage>> primaryObjects;
    std::vector<engine::Ref<engine::UIImage>> secondaryObjects;
    std::vector<engine::Ref<engine::UIImage>> tertiaryObjects;
    std::vector<engine::Ref<engine::UIText>> secondaryTexts;

    // Returns false when a slot was empty (the rest was skipped).
    bool UpdateColors(engine::Color primColor, engine::Color secColor, engine::Color tertColor);

private:
    bool broken_ = false;  // the last call failed: its line is out
};

} // namespace bulwark
