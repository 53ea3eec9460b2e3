/*
 * Shows the score as decimal digits on whichever labels the object carries. Awake looks them up
 * once; until then both handles are empty and UpdateText changes nothing.
 */
#include "game/HighscoreText.h"

#include "engine/GameObject.h"
#include "engine/render/TextLabel.h"
#include "engine/ui/UIText.h"

#include <string>

namespace bulwark {

void HighscoreText::Awake() {
    uiText = engine::Ref<engine::UIText>(GetComponent<engine::UIText>());
    worldText = engine::Ref<engine::TextLabel>(GetComponent<engine::TextLabel>());
}

void HighscoreText::UpdateText(int score) {
    const std::string digits = std::to_string(score);
    if (auto* t = uiText.Get()) t->SetText(digits);
    if (auto* t = worldText.Get()) t->SetText(digits);
}

} // namespace bulwark
