#pragma once
// The one place that talks to the two ad networks and decides whether an ad may be
// shown now. Persistent singleton: the first copy wins and survives scene loads.
//
// Pacing: a next-ad date in the preference store ("PREF_NextAdDate", serial date text)
// only ever moves later: by nextAdTimeNormal minutes at every shown ad, or by the
// RemoveAds* pushes. nextAdTimeNormal is replaced by nextAdTimeFirst3Days once at
// start while the day of month is at most three past the stored first start
// ("AdStartingDay"). Every date is read from world().services().clock.
//
// Networks come from world().services(); a missing one is never ready. The event lists
// a rewarded show is given are held weakly: a list whose owner is gone is skipped.
// Interstitial at game over: the manager hears GameOver on its World's dispatcher and
// asks the rate prompt first (it may take the moment).
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Signal.h"
#include "engine/services/BrenvoAds.h"
#include "engine/services/PelmorAds.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace bulwark {

class AdsManager : public engine::Component {
public:
    // A rewarded video's lists; only the manager runs them.
    using Events = std::shared_ptr<engine::Signal<AdsManager>>;

    static constexpr std::string_view kNextAdDateKey = "PREF_NextAdDate";
    static constexpr std::string_view kStartingDayKey = "AdStartingDay";
    static constexpr std::string_view kTestDeviceId = "5D8A1C2E7F304B96A1E0C4D2B7F93A68";

    // settings
    double nextAdTimeFirst3Days = 3.0;  // minutes
    double nextAdTimeNormal = 2.0;      // minutes
    std::string pelmor_bannerID;
    std::string pelmor_interstitialID;
    std::string pelmor_rewardedVideoID;
    bool preferBrenvoInterstitials = true;
    std::string brenvoAdsID = "video";
    std::string brenvoRewardedAdsID = "rewardedVideo";

    // runtime: the lists of the rewarded video being shown
    std::weak_ptr<engine::Signal<AdsManager>> eventsOnRewardedVideoFinished;
    std::weak_ptr<engine::Signal<AdsManager>> eventsOnRewardedVideoSkipped;
    std::weak_ptr<engine::Signal<AdsManager>> eventsOnRewardedVideoCanceled;

    bool ShowInterstitial();
    bool NextAdDateReached();
    // Local date-time ticks (see SerialDate); now when nothing readable is stored.
    std::int64_t GetSavedNextAdDate();
    void SetNextAdDate(double minutes);
    void RemoveAdsForMinutes(double minutes) { SetNextAdDate(minutes); }
    void RemoveAdsForHours(double hours) { SetNextAdDate(hours * 60.0); }
    void HandleInterstitialShown() { SetNextAdDate(nextAdTimeNormal); }
    void LoadNewPelmorInterstitial();
    void LoadNewPelmorRewardedVideo();
    bool CanShowPelmorInterstitial() const;
    bool CanShowBrenvoAds(std::string_view placementID) const;
    bool CanShowRewardedBrenvoAds() const { return CanShowBrenvoAds(brenvoRewardedAdsID); }
    bool CanShowRewardedPelmorAds() const;
    void ShowRewardBasedVideoBrenvoOrPelmor(const Events& finished, const Events& skipped, const Events& canceled);
    void ShowRewardedBrenvoAds(const Events& finished, const Events& skipped, const Events& canceled);
    void ShowRewardedPelmorVideo(const Events& finished, const Events& skipped, const Events& canceled);
    void HandleRewardBasedVideoRewarded(engine::PelmorRewardedVideo* sender, const engine::PelmorReward& reward);
    bool ShowPelmorBanner(engine::PelmorAdPosition bannerPosition);
    bool HidePelmorBanner();

    static engine::PelmorAdRequest BuildInterstitialRequest();
    static engine::PelmorAdRequest BuildRewardedVideoRequest();  // also the banner's
    // The interval in use this launch.
    double IntervalInUse() const { return nextAdTimeNormal; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void FirstEnable();
    void HandleShowResult(engine::BrenvoShowResult result);
    void StoreLists(const Events& finished, const Events& skipped, const Events& canceled);
    static void Run(const std::weak_ptr<engine::Signal<AdsManager>>& list);
    void OnGameOver();
    std::int64_t Now() const;
    engine::PelmorAds* Pelmor() const;
    engine::BrenvoAds* Brenvo() const;

    bool owner_ = false;
    bool firstEnableDone_ = false;
    std::shared_ptr<engine::PelmorBannerView> bannerView_;
    std::shared_ptr<engine::PelmorInterstitial> interstitial_;
    engine::PelmorRewardedVideo* pelmorRewardBasedVideo_ = nullptr;
    engine::ScopedConnection rewardConnection_;
    engine::ScopedConnection gameOver_;
};

} // namespace bulwark
