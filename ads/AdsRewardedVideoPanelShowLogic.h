#pragma once
// Flies in the panel that offers a rewarded video for bonus balls, once when its scene
// starts: only when the best score reaches minHighscore, an ad is due and the player
// holds no bonus balls yet. Otherwise each unmet condition is logged. It never closes
// the panel; the panel's own buttons do.
#include "engine/Component.h"

#include <cstdint>

namespace bulwark {

class AdsRewardedVideoPanelShowLogic : public engine::Component {
public:
    std::int32_t minHighscore = 8000;

    void OnEnable() override;

private:
    bool started_ = false;
};

} // namespace bulwark
