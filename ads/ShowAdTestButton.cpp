#include "ads/ShowAdTestButton.h"

#include "ads/AdsManager.h"

namespace bulwark {

void ShowAdTestButton::ShowAd() {
    if (AdsManager* ads = AdsManager::Instance.Get()) ads->ShowInterstitial();
}

} // namespace bulwark
