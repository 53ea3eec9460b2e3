#pragma once
// The systems every running game has, in the order they must run: physics, the world
// renderer, the UI (drawn over the world), audio. The app, the tests and the benchmarks
// all install the same set here, so none of them runs a game different from the player's.
#include "engine/audio/AudioDevice.h"

namespace bulwark::engine {
class World;
class RenderBackend;
}

namespace bulwark::content {

void InstallSystems(engine::World& world, engine::RenderBackend* backend,
                    engine::AudioMode audio = engine::AudioMode::Loopback);

} // namespace bulwark::content
