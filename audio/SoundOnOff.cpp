/*
 * Keeps the stored sound choice, the listener volume and the button's picture and text in step.
 * Start applies what is stored and SwitchSound stores the opposite first; both then go through
 * ApplyOn or ApplyOff, which set picture, text and volume together.
 */
#include "audio/SoundOnOff.h"

#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/audio/AudioListener.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

#include <climits>

namespace bulwark {

using engine::PreferenceStore;

void SoundOnOff::Start() {
    PreferenceStore& prefs = world().prefs();
    // HasKey tells a missing choice from an unreadable one, which GetInt's fallback alone could
    // not.
    if (!prefs.HasKey(kPreferenceKey)) {
        prefs.SetInt(kPreferenceKey, 1);
        ApplyOn();
        return;
    }
    // A value stored under the key with another type reads as the sentinel: no change.
    const int value = prefs.GetInt(kPreferenceKey, INT_MIN);
    if (value == 1) ApplyOn();
    else if (value == 0) ApplyOff();
}

void SoundOnOff::ApplyStoredChoice(engine::World& world) {
    // A missing key also reads as INT_MIN and leaves the volume alone, whereas Start would store
    // 1.
    const int value = world.prefs().GetInt(kPreferenceKey, INT_MIN);
    if (value == 1) engine::AudioListener::SetVolume(world, 1.0f);
    else if (value == 0) engine::AudioListener::SetVolume(world, 0.0f);
}

void SoundOnOff::SwitchSound() {
    PreferenceStore& prefs = world().prefs();
    // With the fallback 0, a key missing at the press counts as off, so the press turns the sound
    // on.
    const int value = prefs.GetInt(kPreferenceKey, 0);
    if (value == 1) {
        prefs.SetInt(kPreferenceKey, 0);
        ApplyOff();
    } else if (value == 0) {
        prefs.SetInt(kPreferenceKey, 1);
        ApplyOn();
    }
}

void SoundOnOff::ApplyOn() {
    if (engine::UIImage* image = targetRenderer.Get()) image->SetSprite(soundOnSprite);
    if (engine::UIText* text = targetText.Get()) text->SetText(onText);
    engine::AudioListener::SetVolume(world(), 1.0f);
}

void SoundOnOff::ApplyOff() {
    if (engine::UIImage* image = targetRenderer.Get()) image->SetSprite(soundOffSprite);
    if (engine::UIText* text = targetText.Get()) text->SetText(offText);
    engine::AudioListener::SetVolume(world(), 0.0f);
}

} // namespace bulwark
