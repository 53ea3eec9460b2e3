/*
 * Passes the listener volume to the world's AudioSystem, which keeps it; nothing is stored here.
 */
#include "engine/audio/AudioListener.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

namespace bulwark::engine {

void AudioListener::SetVolume(World& world, float volume) {
    // Needs its own test because std::clamp lets NaN through: its comparisons with NaN are all
    // false.
    if (std::isnan(volume)) {
        Log::Warning("audio: listener volume NaN ignored");
        return;
    }
    if (AudioSystem* audio = world.GetSystem<AudioSystem>()) audio->SetListenerVolume(std::clamp(volume, 0.0f, 1.0f));
}

float AudioListener::Volume(const World& world) {
    const AudioSystem* audio = world.GetSystem<AudioSystem>();
    return audio ? audio->listenerVolume() : 1.0f;
}

} // namespace bulwark::engine
