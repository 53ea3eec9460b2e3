#pragma once
// The game's scenes, registered by name with the world.
#include <string_view>

namespace bulwark::engine {
class World;
}

namespace bulwark::content {

void RegisterScenes(engine::World& world);
// The scene a normal start opens.
std::string_view FirstScene();

} // namespace bulwark::content
