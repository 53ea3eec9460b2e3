/*
 * Polls the ad manager every frame to set the button's state, and on a press passes its lists to
 * whichever network is ready.
 */
#include "ads/AdsRewardedVideoButton.h"

#include "ads/AdsManager.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Button.h"

namespace bulwark {

void AdsRewardedVideoButton::OnEnable() {
    // A second enable must not add another click listener, or one press would call PlayVideo
    // twice.
    if (started_) return;
    started_ = true;
    myButton = GetComponent<engine::Button>();
    if (engine::Button* button = myButton.Get()) button->onClick.Add([this] { PlayVideo(); });
}

void AdsRewardedVideoButton::Update() {
    engine::Button* button = myButton.Get();
    if (!button) return;
    const AdsManager* ads = world().Instance<AdsManager>();
    button->SetInteractable(ads && (ads->CanShowRewardedPelmorAds() || ads->CanShowRewardedBrenvoAds()));
}

void AdsRewardedVideoButton::PlayVideo() {
    AdsManager* ads = world().Instance<AdsManager>();
    if (!ads) return;
    // Readiness is asked again at the press; if it has lapsed on both networks, nothing happens.
    if (ads->CanShowRewardedBrenvoAds())
        ads->ShowRewardedBrenvoAds(videoCompletedEvents, videoSkippedEvents, videoFailedEvents);
    else if (ads->CanShowRewardedPelmorAds())
        ads->ShowRewardedPelmorVideo(videoCompletedEvents, videoSkippedEvents, videoFailedEvents);
}

} // namespace bulwark
