#pragma once
// The master sound switch. The player's choice lives under the preference "SoundOn"
// (1 on, 0 off; any other stored value leaves the switch as it is) and sets the global
// listener volume to 1 or 0; the button picture shows the state. A first start with no
// stored choice stores 1. SwitchSound() is the button's target.
#include "engine/Component.h"
#include "engine/Object.h"

#include <memory>
#include <string>

namespace bulwark::engine {
class Image;
class UIImage;
class UIText;
} // namespace bulwark::engine

namespace bulwark {

class SoundOnOff : public engine::Component {
public:
    static constexpr const char* kPreferenceKey = "SoundOn";

    // Settings.
    engine::Ref<engine::UIImage> targetRenderer;
    std::shared_ptr<const engine::Image> soundOnSprite;
    std::shared_ptr<const engine::Image> soundOffSprite;
    engine::Ref<engine::UIText> targetText;  // optional: says which way the switch stands
    std::string onText = "Sound on";
    std::string offText = "Sound off";

    void SwitchSound();
    // Sets the listener volume from the stored choice, storing and showing nothing: for
    // scenes that have no switch (a run may start in any scene).
    static void ApplyStoredChoice(engine::World& world);

    void Start() override;

private:
    void ApplyOn();
    void ApplyOff();
};

} // namespace bulwark
