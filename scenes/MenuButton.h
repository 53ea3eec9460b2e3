#pragma once
// Marks a menu button and names its two pictures: the button's face and its symbol.
// No behaviour of its own; the theme reaches the pictures through a MenuCustomizeObject.
#include "engine/Component.h"
#include "engine/Object.h"

namespace bulwark::engine {
class UIImage;
}

namespace bulwark {

class MenuButton : public engine::Component {
public:
    engine::Ref<engine::UIImage> buttonImage;
    engine::Ref<engine::UIImage> buttonSymbol;
};

} // namespace bulwark
