#include "scenes/MenuCustomizer.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/UIText.h"
#include "scenes/MenuCustomizeObject.h"
#include "scenes/MenuText.h"

namespace bulwark {

void MenuCustomizer::Update() {
    customizeObjects.clear();
    world().FindObjectsOfType(customizeObjects);
    for (MenuCustomizeObject* o : customizeObjects) o->UpdateColors(primaryColor, secondaryColor, tertiaryColor);

    menuTexts.clear();
    world().FindObjectsOfType(menuTexts);
    for (MenuText* t : menuTexts)
        if (auto* label = t->GetComponent<engine::UIText>()) label->bold = textFont.bold;
}

} // namespace bulwark
