#include "ads/RemoveAdsScript.h"

#include "ads/AdsManager.h"

namespace bulwark {

void RemoveAdsScript::RemoveAdsForHours(std::int32_t hours) {
    if (AdsManager* ads = AdsManager::Instance.Get()) ads->RemoveAdsForHours(static_cast<double>(hours));
}

} // namespace bulwark
