#pragma once
// Loads levelToLoad waitingTime scaled seconds after it starts (a splash or an
// interstitial scene). Frozen time holds the load back; leaving the scene drops it.
#include "engine/Component.h"

#include <string>

namespace bulwark {

class WaitAndLoadLevel : public engine::Component {
public:
    float waitingTime = 1.5f;  // scaled seconds
    std::string levelToLoad;

    void Start() override;

private:
    engine::Routine WaitAndLoad();
};

} // namespace bulwark
