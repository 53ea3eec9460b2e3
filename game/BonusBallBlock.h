#pragma once
// A bonus pickup: the first hit gives the fortress one more ball and removes the pickup.
#include "engine/Component.h"

namespace bulwark {

class BonusBallBlock : public engine::Component {
public:
    void HitBallBlock();
};

} // namespace bulwark
