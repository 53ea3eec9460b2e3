/*
 * Simulates an ad network in memory: each ad made goes into a list and to the caller, so both
 * sides look at the same object. A load either ends at once or stays under way until FinishLoads
 * settles it, and one show uses up a loaded ad.
 */
#include "engine/services/PelmorAds.h"

namespace bulwark::engine {

void RecordingPelmorAds::Recorded::Load(const PelmorAdRequest& r) {
    lastRequest = r;
    ++loads;
    // A reload gives up an ad that was already loaded, even when the new load then fails.
    loaded = false;
    loading = true;
    if (owner->finishLoadsAtOnce) {
        loading = false;
        loaded = owner->loadsSucceed;
    }
}

void RecordingPelmorAds::Recorded::Shown() {
    if (!loaded) return;
    ++shows;
    loaded = false;
}

std::shared_ptr<PelmorInterstitial> RecordingPelmorAds::CreateInterstitial(std::string_view adUnitId) {
    auto ad = std::make_shared<Interstitial>();
    // Load reads its settings through owner, so this object must outlive loads on its ads.
    ad->owner = this;
    ad->adUnitId = adUnitId;
    interstitials.push_back(ad);
    return ad;
}

std::shared_ptr<PelmorBannerView> RecordingPelmorAds::CreateBannerView(std::string_view adUnitId,
                                                                       PelmorAdPosition position) {
    auto view = std::make_shared<Banner>();
    view->adUnitId = adUnitId;
    view->position = position;
    banners.push_back(view);
    return view;
}

void RecordingPelmorAds::FinishLoads(bool success) {
    for (auto& ad : interstitials)
        if (ad->loading) {
            ad->loading = false;
            ad->loaded = success;
        }
    if (rewarded.loading) {
        rewarded.loading = false;
        rewarded.loaded = success;
    }
}

} // namespace bulwark::engine
