/*
 * Draws a pitch at start and, if asked, redraws it from a routine; both use the source reference
 * that Start stores first.
 */
#include "audio/PitchVariation.h"

#include "engine/World.h"
#include "engine/audio/AudioSource.h"

namespace bulwark {

void PitchVariation::Start() {
    auto* source = GetComponent<engine::AudioSource>();
    if (!source) return;
    myAudio = source;
    SetRandomPitch();
    // The flag is read here only once, so setting it after the start launches no routine.
    if (keepSwitching) StartRoutine(KeepSwitchingPitch());
}

void PitchVariation::SetRandomPitch() {
    if (engine::AudioSource* source = myAudio.Get()) source->SetPitch(world().presentation().Range(minValue, maxValue));
}

engine::Routine PitchVariation::KeepSwitchingPitch() {
    while (keepSwitching) {
        co_await engine::WaitForSeconds{kSwitchSeconds};
        SetRandomPitch();
    }
}

} // namespace bulwark
