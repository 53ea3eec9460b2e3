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

    // Settings.
    engine::AudioMixer* myMixer = nullptr;
    std::string variableNameOnMixer = "MusicVolume";
    std::string playerPrefVariable = "MusicOn";
    engine::Ref<engine::UIImage> targetImage;
    std::shared_ptr<const engine::Image> soundOnSprite;
    std::shared_ptr<const engine::Image> soundOffSprite;
    engine::Ref<engine::UIText> targetText;
    std::string onText = "Music on";
    std::string offText = "Music off";

    void SwitchSound();
    void TurnOn();
    void TurnOff();

    void Start() override;

private:
    void SetMixerValue(float decibels);

    bool warnedNoMixer_ = false;
};

} // namespace bulwark
