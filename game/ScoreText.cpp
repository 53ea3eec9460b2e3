/*
 * Looks up a UIText and a TextLabel on its own object in Awake and later writes the score to
 * whichever exists, so one component serves both kinds of label.
 */
#include "game/ScoreText.h"

#include "engine/GameObject.h"
#include "engine/render/TextLabel.h"
#include "engine/ui/UIText.h"

#include <string>

namespace bulwark {

void ScoreText::Awake() {
    uiText = engine::Ref<engine::UIText>(GetComponent<engine::UIText>());
    worldText = engine::Ref<engine::TextLabel>(GetComponent<engine::TextLabel>());
}

void ScoreText::UpdateText(int score) {
    const std::string digits = std::to_string(score);
    if (auto* t = uiText.Get()) t->SetText(digits);
    if (auto* t = worldText.Get()) t->SetText(digits);
}

} // namespace bulwark
