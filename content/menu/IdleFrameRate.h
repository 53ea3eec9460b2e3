#pragma once
// The menu's frame rate while nobody touches it. The menu's motion is slow decoration,
// so once `idleSeconds` of real time pass without input (pointer moved, pressed or held,
// a key, the wheel, typed text) the frame rate drops to `idleRate`; the next input puts
// back the rate that was asked for when the component was enabled (the display's
// unless --fps said otherwise), and so does leaving the scene. A lower asked-for rate
// is kept as it is. The game scene has none of it and keeps its rate.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bulwark::content {

class IdleFrameRate : public engine::Component {
public:
    int idleRate = 30;
    float idleSeconds = 2.0f;

    bool idle() const { return idle_; }

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    bool InputThisFrame();
    void SetIdle(bool idle);

    int askedRate_ = 0;
    float quietFor_ = 0;
    bool idle_ = false;
    engine::Vec2 lastPointer_{0, 0};
};

} // namespace bulwark::content
