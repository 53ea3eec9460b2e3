#pragma once
// Slides the score panel in when the game ends: hears ScorePanelDue on its World's
// dispatcher and calls MoveIn(1) (in from Up) of the MenuPanelFlyIn on the panel it
// names; a panel without one is left alone. Sits on any object of the game scene.
#include "engine/Component.h"
#include "engine/Signal.h"

namespace bulwark {

class ScorePanelAtGameOver : public engine::Component {
public:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::ScopedConnection panelDue_;
};

} // namespace bulwark
