#pragma once
// Gives the AudioSource on its object a random pitch in [minValue, maxValue] (both
// included) when it starts and, while keepSwitching is set, a new one every 0.5 s of
// scaled time (so none while the game is frozen). Clearing keepSwitching ends the
// changes after at most one more. Without an AudioSource it does nothing.
#include "engine/Component.h"
#include "engine/Object.h"

namespace bulwark::engine {
class AudioSource;
}

namespace bulwark {

class PitchVariation : public engine::Component {
public:
    static constexpr float kSwitchSeconds = 0.5f;

    // Settings.
    float minValue = 0.95f;
    float maxValue = 1.05f;
    bool keepSwitching = false;

    void Start() override;

private:
    engine::Routine KeepSwitchingPitch();
    void SetRandomPitch();

    engine::Ref<engine::AudioSource> myAudio;
};

} // namespace bulwark
