/*
 * Asks the ad manager for a banner, or for its removal, at the first enable, and falls back to a
 * timed routine if the request could not be made.
 */
#include "ads/PelmorBannerManager.h"

#include "ads/AdsManager.h"
#include "engine/World.h"
#include "engine/ui/UIText.h"

namespace bulwark {

void PelmorBannerManager::OnEnable() {
    if (started_) return;
    started_ = true;
    if (!showBanner) {
        if (AdsManager* ads = world().Instance<AdsManager>()) ads->HidePelmorBanner();
        return;
    }
    if (AdsManager* ads = world().Instance<AdsManager>()) hasShownBanner = ads->ShowPelmorBanner(bannerPosition);
    // ShowPelmorBanner returns true even without a network, so only a missing manager leads to the
    // retry loop.
    if (!hasShownBanner) {
        StartRoutine(RetryShowingBanner());
        return;
    }
    SetDebugText("banner shown");
}

engine::Routine PelmorBannerManager::RetryShowingBanner() {
    while (true) {
        // The wait comes first because OnEnable has just tried.
        co_await engine::WaitForSeconds{kRetrySeconds};
        SetDebugText("try to show banner");
        if (AdsManager* ads = world().Instance<AdsManager>()) hasShownBanner = ads->ShowPelmorBanner(bannerPosition);
        if (hasShownBanner) {
            SetDebugText("banner shown after loop");
            co_return;
        }
    }
}

void PelmorBannerManager::SetDebugText(const char* text) {
    if (engine::UIText* label = debugText.Get()) label->SetText(text);
}

} // namespace bulwark
