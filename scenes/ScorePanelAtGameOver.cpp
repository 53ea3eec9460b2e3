#include "scenes/ScorePanelAtGameOver.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "game/GameStateManager.h"
#include "scenes/MenuPanelFlyIn.h"

namespace bulwark {

void ScorePanelAtGameOver::OnEnable() { Listen(); }

// A manager built after this object in the same scene wakes later; by Start it has.
void ScorePanelAtGameOver::Start() { Listen(); }

void ScorePanelAtGameOver::OnDisable() { panelDue_.Disconnect(); }

void ScorePanelAtGameOver::Listen() {
    if (panelDue_.Connected()) return;
    GameStateManager* gsm = world().Instance<GameStateManager>();
    if (!gsm || &gsm->world() != &world()) return;
    panelDue_ = gsm->scorePanelDue.Connect([](engine::GameObject& panel) {
        if (auto* fly = panel.GetComponent<MenuPanelFlyIn>()) fly->MoveIn(MenuPanelFlyIn::Position::Up);
    });
}

} // namespace bulwark
