#pragma once
// The "ResetData" scene (kResetDataScene), which the settings card's RESET ALL DATA
// opens: it clears the preference store and loads the menu again.
namespace bulwark::engine {
class World;
}

namespace bulwark::content {

void BuildResetDataScene(engine::World& world);

} // namespace bulwark::content
