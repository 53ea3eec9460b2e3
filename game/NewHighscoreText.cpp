/*
 * Remembers the last show or hide request, even without a label; Start finds the label and then
 * hides it, overriding any earlier request.
 */
#include "game/NewHighscoreText.h"

#include "engine/GameObject.h"
#include "engine/ui/UIText.h"

namespace bulwark {

void NewHighscoreText::Start() {
    label = engine::Ref<engine::UIText>(GetComponent<engine::UIText>());
    HideNewHighscoreText();
}

void NewHighscoreText::ShowNewHighscoreText() {
    shown_ = true;
    if (auto* t = label.Get()) t->SetEnabled(true);
}

void NewHighscoreText::HideNewHighscoreText() {
    shown_ = false;
    if (auto* t = label.Get()) t->SetEnabled(false);
}

} // namespace bulwark
