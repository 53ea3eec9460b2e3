/*
 * Awake caches the object's labels and UpdateText formats the number once for both, so a label
 * added after Awake is not picked up.
 */
#include "game/NumberText.h"

#include "engine/GameObject.h"
#include "engine/render/TextLabel.h"
#include "engine/ui/UIText.h"

#include <string>

namespace bulwark {

void NumberText::Awake() {
    uiText = engine::Ref<engine::UIText>(GetComponent<engine::UIText>());
    worldText = engine::Ref<engine::TextLabel>(GetComponent<engine::TextLabel>());
}

void NumberText::UpdateText(int value) {
    const std::string digits = std::to_string(value);
    if (auto* t = uiText.Get()) t->SetText(digits);
    if (auto* t = worldText.Get()) t->SetText(digits);
}

} // namespace bulwark
