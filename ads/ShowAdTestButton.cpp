/*
 * Asks the world's AdsManager for an interstitial, and does nothing when there is none.
 */
#include "ads/ShowAdTestButton.h"

#include "ads/AdsManager.h"
#include "engine/World.h"

namespace bulwark {

void ShowAdTestButton::ShowAd() {
    if (AdsManager* ads = world().Instance<AdsManager>()) ads->ShowInterstitial();
}

} // namespace bulwark
