#pragma once
// At start waits waitingTime seconds (real time with useRealtime, so also while the
// game is frozen at time scale 0; scaled time otherwise), then activates every object
// of objectsToEnable in order.
#include "engine/Component.h"
#include "engine/Object.h"

#include <vector>

namespace bulwark {

class WaitAndEnableObject : public engine::Component {
public:
    float waitingTime = 0;
    std::vector<engine::Ref<engine::GameObject>> objectsToEnable;
    bool useRealtime = false;

    void Start() override;

private:
    engine::Routine WaitAndEnable();
};

} // namespace bulwark
