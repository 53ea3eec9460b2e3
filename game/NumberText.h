#pragma once
// Shows a number on the labels of its own object: a user-interface text, a world-space
// text, or both; whichever is missing is skipped. ScoreText and HighscoreText say which
// number, so the score manager finds each kind apart.
#include "engine/Component.h"
#include "engine/Object.h"

namespace bulwark {

namespace engine {
class UIText;
class TextLabel;
} // namespace engine

class NumberText : public engine::Component {
public:
    engine::Ref<engine::UIText> uiText;
    engine::Ref<engine::TextLabel> worldText;

    void UpdateText(int value);
    void Awake() override;
};

} // namespace bulwark
