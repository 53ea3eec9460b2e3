#pragma once
// The rate prompt's button targets; each forwards to RateAppPanelManager's Instance and
// does nothing without one.
#include "engine/Component.h"

namespace bulwark {

class RateAppRelatedButton : public engine::Component {
public:
    void RateAppButtonClick();
    void RateLaterButtonClick();
    void RateNeverButtonClick();
    void MovePanelOut();
};

} // namespace bulwark
