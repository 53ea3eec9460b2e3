#include "content/Systems.h"

#include "engine/World.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UISystem.h"

namespace bulwark::content {

void InstallSystems(engine::World& world, engine::RenderBackend* backend, engine::AudioMode audio) {
    world.AddSystem<engine::Renderer>(backend);
    world.AddSystem<engine::UISystem>(backend);
    world.AddSystem<engine::AudioSystem>(audio);
}

} // namespace bulwark::content
