#pragma once
// The button that starts a game scene that begins frozen: the first SetReady sets the
// global time scale to 1 and hides the button's object; later calls do nothing, even
// when the time scale has changed since. Works once per scene load.
#include "engine/Component.h"

namespace bulwark {

class ReadyButton : public engine::Component {
public:
    bool readyWasSet = false;

    void SetReady();
};

} // namespace bulwark
