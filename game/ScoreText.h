#pragma once
// Shows the running score on the labels of its own object: a user-interface text, a
// world-space text, or both; whichever is missing is skipped.
#include "engine/Component.h"
#include "engine/Object.h"

namespace bulwark {

namespace engine {
class UIText;
class TextLabel;
} // namespace engine

class ScoreText : public engine::Component {
public:
    engine::Ref<engine::UIText> uiText;
    engine::Ref<engine::TextLabel> worldText;

    void UpdateText(int score);
    void Awake() override;
};

} // namespace bulwark
