#pragma once
// Sets the time scale a scene begins with (startTimeScale, when first enabled) and brings
// it to normalTimeScale: at the first input, or on GoToNormalScale(). The ramp adds
// scaleChangeSpeed per real second, one step per frame at the frame's end, so it works
// while the game is frozen; it ends by setting the scale to exactly normalTimeScale (a
// ramp that finds the scale at or above the target sets it at once, lowering it).
#include "engine/Component.h"
#include "engine/Routine.h"

namespace bulwark {

class TimeManager : public engine::Component {
public:
    // settings
    float startTimeScale = 0.0f;
    float normalTimeScale = 1.0f;
    float scaleChangeSpeed = 1.0f;  // per real second
    bool normalTimeScaleOnInput = true;
    // runtime
    bool hasMadeInput = false;

    void GoToNormalScale();
    void PauseGame();
    engine::Routine GoToNormalScaleEnum();

    void OnEnable() override;
    void Update() override;

private:
    bool started_ = false;
};

} // namespace bulwark
