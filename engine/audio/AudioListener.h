#pragma once
// The ear of the scene and the volume of its world's output. The game is flat, so the
// listener has no position that matters; the component only marks where the ear sits (on
// the camera). The volume belongs to the World (its AudioSystem keeps it), in [0, 1],
// applied as the listener gain from the next rendered frame on; scene loads keep it, a
// new World starts at 1. A World without an AudioSystem plays nothing: its volume reads 1.
#include "engine/Component.h"

namespace bulwark::engine {

class World;

class AudioListener : public Component {
public:
    static void SetVolume(World& world, float volume);  // clamped to [0, 1]; NaN is ignored
    static float Volume(const World& world);
};

} // namespace bulwark::engine
