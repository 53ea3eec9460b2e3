/*
 * Listens for ScorePanelDue from OnEnable until OnDisable drops the connection; the handler
 * captures nothing and works only on the panel the event carries.
 */
#include "scenes/ScorePanelAtGameOver.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "game/GameStateManager.h"
#include "scenes/MenuPanelFlyIn.h"

namespace bulwark {

void ScorePanelAtGameOver::OnEnable() {
    panelDue_ = world().events().Connect<ScorePanelDue>([](const ScorePanelDue& e) {
        if (auto* fly = e.panel.GetComponent<MenuPanelFlyIn>()) fly->MoveIn(MenuPanelFlyIn::Position::Up);
    });
}

void ScorePanelAtGameOver::OnDisable() { panelDue_.Disconnect(); }

} // namespace bulwark
