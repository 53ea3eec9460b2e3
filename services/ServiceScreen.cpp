/*
 * Slides the panel in from the right and back out on the same side; without a MenuPanelFlyIn both
 * calls do nothing.
 */
#include "services/ServiceScreen.h"

#include "engine/GameObject.h"
#include "scenes/MenuPanelFlyIn.h"

namespace bulwark {

void ServiceScreen::FlyIn() {
    if (auto* fly = GetComponent<MenuPanelFlyIn>()) fly->MoveIn(MenuPanelFlyIn::Position::Right);
}

void ServiceScreen::Close() {
    if (auto* fly = GetComponent<MenuPanelFlyIn>()) fly->MoveOut(MenuPanelFlyIn::Position::Right);
}

} // namespace bulwark
