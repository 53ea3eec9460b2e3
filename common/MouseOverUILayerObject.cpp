/*
 * Asks the world's UI system about the current pointer position, and answers false without such a
 * system.
 */
#include "common/MouseOverUILayerObject.h"

#include "engine/World.h"
#include "engine/ui/UISystem.h"

namespace bulwark {

bool MouseOverUILayerObject::IsPointerOverUIObject(engine::World& world) {
    engine::UISystem* ui = world.GetSystem<engine::UISystem>();
    return ui && ui->IsPointerOverUI(world.input().PointerPosition());
}

} // namespace bulwark
