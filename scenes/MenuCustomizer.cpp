#include "scenes/MenuCustomizer.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/UIText.h"
#include "scenes/MenuCustomizeObject.h"
#include "scenes/MenuText.h"

namespace bulwark {

void MenuCustomizer::Update() {
    // Indexed by the world as they are attached, so a later element is in the list in
    // its first frame; by index, since a recolour could attach more.
    const auto& elements = world().ComponentsOfType<MenuCustomizeObject>();
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (elements[i]->gameObject().activeInHierarchy())
            elements[i]->UpdateColors(primaryColor, secondaryColor, tertiaryColor);

    const auto& marked = world().ComponentsOfType<MenuText>();
    for (std::size_t i = 0; i < marked.size(); ++i)
        if (marked[i]->gameObject().activeInHierarchy())
            if (auto* label = marked[i]->GetComponent<engine::UIText>()) label->bold = textFont.bold;
}

} // namespace bulwark
