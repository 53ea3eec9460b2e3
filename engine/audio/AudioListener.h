#pragma once
// The ear of the scene and the global output volume. The game is flat, so the listener
// has no position that matters; the component only marks where the ear sits (on the
// camera). The volume is process-wide, in [0, 1], applied to every output as the
// listener gain from the next rendered frame on; it is not reset by scene loads or new
// worlds (tests that change it put it back). Any thread may set and read it.
#include "engine/Component.h"

namespace bulwark::engine {

class AudioListener : public Component {
public:
    static void SetVolume(float volume);  // clamped to [0, 1]; NaN is ignored
    static float Volume();
};

} // namespace bulwark::engine
