#pragma once
// A screen of the game service (leaderboard, achievements, share panel): a panel that
// rests off to the right and flies in from there (the MenuPanelFlyIn beside it) when
// it is shown, and out again when it is closed.
#include "engine/Component.h"

namespace bulwark {

class ServiceScreen : public engine::Component {
public:
    void Close();

protected:
    void FlyIn();
};

} // namespace bulwark
