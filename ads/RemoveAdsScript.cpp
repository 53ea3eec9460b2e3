#include "ads/RemoveAdsScript.h"

#include "ads/AdsManager.h"
#include "engine/World.h"

namespace bulwark {

void RemoveAdsScript::RemoveAdsForHours(std::int32_t hours) {
    if (AdsManager* ads = world().Instance<AdsManager>()) ads->RemoveAdsForHours(static_cast<double>(hours));
}

} // namespace bulwark
