#include "content/Scenes.h"

#include "engine/World.h"

namespace bulwark::content {

void RegisterScenes(engine::World& world) {
    world.RegisterScene("MainMenu", [](engine::World& w) { w.CreateObject("Main Camera"); });
}

std::string_view FirstScene() { return "MainMenu"; }

} // namespace bulwark::content
