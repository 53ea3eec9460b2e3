/*
 * Equips a world with physics, drawing and sound. The world renderer and the UI system share one
 * backend pointer, so both draw to the same target; audio is configured by its mode alone.
 */
#include "content/Systems.h"

#include "engine/World.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/PhysicsSystem2D.h"
#include "engine/physics/PhysicsSystem3D.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UISystem.h"

namespace bulwark::content {

void InstallSystems(engine::World& world, engine::RenderBackend* backend, engine::AudioMode audio) {
    engine::PhysicsSystem2D::Of(world);
    engine::PhysicsSystem3D::Of(world);
    world.AddSystem<engine::Renderer>(backend);
    world.AddSystem<engine::UISystem>(backend);
    world.AddSystem<engine::AudioSystem>(audio);
}

} // namespace bulwark::content
