#pragma once
// Swells its object once, through the SizePingPong beside it, each time the fortress's
// ball count grows (a pickup hit, the bonus balls), so the gain is seen where the count
// is shown. The ping-pong runs for one rise and fall and is switched off again.
#include "engine/Component.h"
#include "engine/Object.h"

namespace bulwark {
class Player_Fortress;
class SizePingPong;
} // namespace bulwark

namespace bulwark::content {

class BallCountPulse : public engine::Component {
public:
    engine::Ref<Player_Fortress> fortress;

    void Start() override;
    void Update() override;

private:
    engine::Ref<SizePingPong> pulse_;
    int lastCount_ = 0;
};

} // namespace bulwark::content
