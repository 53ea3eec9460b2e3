#pragma once
// A switch for one channel of the audio mixer, by default the music. The choice lives
// under the preference `playerPrefVariable` (1 on, 0 off; any other stored value leaves
// the switch as it is) and writes the mixer's exposed parameter `variableNameOnMixer`:
// 1.0 dB when on, -90 dB (silence) when off. The button picture and label show the
// state, and each SwitchSound() reports "soundOnOff" to analytics with the parameter
// name and "On"/"Off". SwitchSound, TurnOn and TurnOff are targets for buttons.
//
// Without a mixer set, the switch uses the world's audio mixer; with none at all it
// still stores and shows the choice (logged once).
#include "engine/Component.h"
#include "engine/Object.h"

#include <memory>
#include <string>

namespace bulwark::engine {
class AudioMixer;
class Image;
class UIImage;
class UIText;
} // namespace bulwark::engine

namespace bulwark {

class SoundOnOffMixer : public engine::Component {
public:
    static constexpr float kOnValue = 1.0f;
    static constexpr float kOffValue = -90.0f;
    static constexpr const char* kDefaultParameter = "MusicVolume";
    static constexpr const char* kDefaultPreference = "MusicOn";

    // Settings.
    engine::AudioMixer* myMixer = nullptr;
    std::string variableNameOnMixer = kDefaultParameter;
    std::string playerPrefVariable = kDefaultPreference;
    engine::Ref<engine::UIImage> targetImage;
    std::shared_ptr<const engine::Image> soundOnSprite;
    std::shared_ptr<const engine::Image> soundOffSprite;
    engine::Ref<engine::UIText> targetText;
    std::string onText = "Music on";
    std::string offText = "Music off";

    void SwitchSound();
    void TurnOn();
    void TurnOff();
    // Sets `parameter` of `mixer` from the choice stored under `key`, storing, logging and
    // showing nothing: for scenes that have no switch (a run may start in any scene).
    static void ApplyStoredChoice(engine::World& world, engine::AudioMixer& mixer, const std::string& parameter,
                                  const std::string& key);

    void Start() override;

private:
    void SetMixerValue(float decibels);

    bool warnedNoMixer_ = false;
};

} // namespace bulwark
