#pragma once
// Slides the score panel in when the game ends: hears the running game's
// GameStateManager::scorePanelDue and calls MoveIn(1) (in from Up) of the
// MenuPanelFlyIn on the panel it names; a panel without one is left alone. Sits on any
// object of the game scene; without a GameStateManager it does nothing.
#include "engine/Component.h"
#include "engine/Signal.h"

namespace bulwark {

class ScorePanelAtGameOver : public engine::Component {
public:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    void Listen();
    engine::ScopedConnection panelDue_;
};

} // namespace bulwark
