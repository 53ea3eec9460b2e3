#pragma once
// The "new highscore" label: hidden when it first runs, switched on and off by
// ScoreManager at every state change.
#include "engine/Component.h"
#include "engine/Object.h"

namespace bulwark {

namespace engine {
class UIText;
}

class NewHighscoreText : public engine::Component {
public:
    engine::Ref<engine::UIText> label;

    void ShowNewHighscoreText();
    void HideNewHighscoreText();
    bool IsShown() const { return shown_; }

    void Start() override;

private:
    bool shown_ = false;
};

} // namespace bulwark
