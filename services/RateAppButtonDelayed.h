#pragma once
// Keeps a rate-related button hidden during the first starts: when first enabled it
// deactivates its own object unless the start count + 1 has reached
// enableAfterStartCount. The count is the one this launch found under
// "AppButtonDelayedCounter" (RateAppPanelManager counts one start per launch), or the
// stored value when no manager runs.
#include "engine/Component.h"

#include <cstdint>

namespace bulwark {

class RateAppButtonDelayed : public engine::Component {
public:
    std::int32_t enableAfterStartCount = 10;

    void OnEnable() override;

private:
    bool decided_ = false;
};

} // namespace bulwark
