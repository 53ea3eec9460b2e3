#pragma once
// "TestCard": a still picture of every kind of drawing the game uses - shapes of each
// kind and colour, world text, a line, a particle burst and a themed UI panel with a
// button - for checking a renderer or a display at a glance:
//   bulwark --headless --scene TestCard --frames 30 --screenshot testcard.png
namespace bulwark::engine {
class World;
}

namespace bulwark::content {

inline constexpr const char* kTestCardScene = "TestCard";
void BuildTestCardScene(engine::World& world);

} // namespace bulwark::content
