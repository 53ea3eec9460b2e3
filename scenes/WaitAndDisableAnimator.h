#pragma once
// Switches off the Animator of its object secondsToWait scaled seconds after it starts;
// the object keeps the pose it had. Deactivating the object drops the wait.
#include "engine/Component.h"

namespace bulwark {

class WaitAndDisableAnimator : public engine::Component {
public:
    float secondsToWait = 5;  // scaled seconds

    void Start() override;

private:
    engine::Routine WaitAndDisable();
};

} // namespace bulwark
