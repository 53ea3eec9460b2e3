#pragma once
// Puts its falling object back above the top of the view once it has dropped below the
// bottom, so a fixed set of flakes snows for as long as the menu is open (nothing is
// created or destroyed while it runs).
#include "engine/Component.h"

namespace bulwark {

class WrapBelowView : public engine::Component {
public:
    float bottom = -10;  // world y below which it wraps
    float height = 20;   // how far up it goes

    void LateUpdate() override;
};

} // namespace bulwark
