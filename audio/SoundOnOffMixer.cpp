/*
 * Switches one mixer parameter between two levels and keeps a preference, a picture and a label in
 * step with it. Start and SwitchSound read the preference and call TurnOn or TurnOff, which store
 * the choice, show it and write the level through SetMixerValue. Only SwitchSound reports to
 * analytics.
 */
#include "audio/SoundOnOffMixer.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/services/Analytics.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

#include <string>

namespace bulwark {

using engine::Log;
using engine::PreferenceStore;

void SoundOnOffMixer::Start() {
    PreferenceStore& prefs = world().prefs();
    Log::Info("sound variable: " + variableNameOnMixer + ", " + std::to_string(prefs.GetInt(playerPrefVariable, 0)));
    // The fallbacks differ on purpose of the order: a missing key reads as 1 here and turns the
    // channel on, so the second test only meets stored values. A stored 5 fails both and changes
    // nothing.
    if (prefs.GetInt(playerPrefVariable, 1) == 1) TurnOn();
    else if (prefs.GetInt(playerPrefVariable, 0) == 0) TurnOff();
}

void SoundOnOffMixer::TurnOn() {
    Log::Info("Sound/Music On");
    // Since Start comes through here too, a first start without a stored choice saves the 1.
    world().prefs().SetInt(playerPrefVariable, 1);
    if (engine::UIImage* image = targetImage.Get()) image->SetSprite(soundOnSprite);
    SetMixerValue(kOnValue);
    if (engine::UIText* text = targetText.Get()) text->SetText(onText);
}

void SoundOnOffMixer::TurnOff() {
    Log::Info("Sound/Music Off");
    world().prefs().SetInt(playerPrefVariable, 0);
    if (engine::UIImage* image = targetImage.Get()) image->SetSprite(soundOffSprite);
    SetMixerValue(kOffValue);
    if (engine::UIText* text = targetText.Get()) text->SetText(offText);
}

void SoundOnOffMixer::ApplyStoredChoice(engine::World& world, engine::AudioMixer& mixer,
                                        const std::string& parameter, const std::string& key) {
    PreferenceStore& prefs = world.prefs();
    // Same tests as in Start, so a scene without a switch ends up at the same level.
    if (prefs.GetInt(key, 1) == 1) mixer.SetFloat(parameter, kOnValue);
    else if (prefs.GetInt(key, 0) == 0) mixer.SetFloat(parameter, kOffValue);
}

void SoundOnOffMixer::SwitchSound() {
    Log::Info("Switch Sound/Music");
    // A missing choice counts as on, as in Start, so the press turns the channel off.
    const int value = world().prefs().GetInt(playerPrefVariable, 1);
    const char* state;
    if (value == 1) {
        TurnOff();
        state = "Off";
    } else if (value == 0) {
        TurnOn();
        state = "On";
    } else {
        return;
    }
    world().services().analytics->LogEvent("soundOnOff", {{variableNameOnMixer, state}});
}

void SoundOnOffMixer::SetMixerValue(float decibels) {
    engine::AudioMixer* mixer = myMixer;
    // The fallback stays in the local pointer and is looked up on each call, so a myMixer assigned
    // later takes precedence.
    if (!mixer)
        if (auto* audio = world().GetSystem<engine::AudioSystem>()) mixer = &audio->mixer();
    if (mixer) {
        mixer->SetFloat(variableNameOnMixer, decibels);  // an unknown name is logged by the mixer
        return;
    }
    if (!warnedNoMixer_) {
        warnedNoMixer_ = true;
        Log::Warning("sound switch on '" + gameObject().name() + "': no audio mixer; the choice is only stored");
    }
}

} // namespace bulwark
