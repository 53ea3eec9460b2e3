#include "game/ScoreText.h"

#include "engine/GameObject.h"
#include "engine/ui/UIText.h"

#include <string>

namespace bulwark {

void ScoreText::Awake() {
    uiText = engine::Ref<engine::UIText>(GetComponent<engine::UIText>());
}

void ScoreText::UpdateText(int score) {
    const std::string digits = std::to_string(score);
    if (auto* t = uiText.Get()) t->SetText(digits);
}

} // namespace bulwark
