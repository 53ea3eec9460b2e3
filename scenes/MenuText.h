#pragma once
// Marks a UI text label that takes the menu theme's font (MenuCustomizer). On an object
// without a UIText it is ignored.
#include "engine/Component.h"

namespace bulwark {

class MenuText : public engine::Component {};

} // namespace bulwark
