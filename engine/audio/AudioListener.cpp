#include "engine/audio/AudioListener.h"

#include "engine/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace bulwark::engine {

namespace {
std::atomic<float> g_volume{1.0f};
}

void AudioListener::SetVolume(float volume) {
    if (std::isnan(volume)) {
        Log::Warning("audio: listener volume NaN ignored");
        return;
    }
    g_volume = std::clamp(volume, 0.0f, 1.0f);
}

float AudioListener::Volume() { return g_volume; }

} // namespace bulwark::engine
