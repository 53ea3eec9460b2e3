/*
 * Decides once, at the first enable, whether its object stays visible; with the default threshold
 * of 10, a launch that found 8 earlier starts hides it (9 < 10) and one that found 9 keeps it.
 */
#include "services/RateAppButtonDelayed.h"

#include "engine/GameObject.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "services/RateAppPanelManager.h"

namespace bulwark {

void RateAppButtonDelayed::OnEnable() {
    if (decided_) return;
    decided_ = true;
    const RateAppPanelManager* manager = world().Instance<RateAppPanelManager>();
    const std::int64_t starts =
        manager ? manager->StartsBeforeThisLaunch()
                : world().prefs().GetInt(RateAppPanelManager::kStartCountKey, 0);
    if (starts + 1 < enableAfterStartCount) gameObject().SetActive(false);
}

} // namespace bulwark
