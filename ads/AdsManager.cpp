/*
 * Chooses between two ad networks for each show and spaces the shows out with a date kept in the
 * preference store. A show checks what is ready, plays it and then pushes the date; interstitials
 * also wait for that date, while rewarded videos do not ask it. A rewarded show leaves its three
 * lists in the manager, and the network's later callback picks the one to run. Awake must come
 * before OnEnable, because the claim made there decides whether this copy sets up the networks and
 * hears GameOver.
 */
#include "ads/AdsManager.h"

#include "ads/SerialDate.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/services/Clock.h"
#include "game/GameStateManager.h"
#include "services/RateAppPanelManager.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace bulwark {

using engine::Log;

namespace {

// The rate prompt takes the end of a game when a good time to ask is pending or the
// player has already answered for good.
bool RatePromptTakesTheMoment(const engine::World& world) {
    const RateAppPanelManager* rate = world.Instance<RateAppPanelManager>();
    return rate && (rate->IsGoodTimeToRateApp() || rate->RatePanelAlreadyShown());
}

} // namespace

engine::PelmorAdRequest AdsManager::BuildInterstitialRequest() {
    engine::PelmorAdRequest r;
    r.tagForChildDirectedTreatment = true;
    r.testDevices.emplace_back(kTestDeviceId);
    for (const char* k : {"Game", "Games"}) r.keywords.emplace_back(k);
    return r;
}

engine::PelmorAdRequest AdsManager::BuildRewardedVideoRequest() {
    engine::PelmorAdRequest r;
    r.tagForChildDirectedTreatment = true;
    r.testDevices.emplace_back(kTestDeviceId);
    for (const char* k : {"Game", "Games", "Kids", "Children", "Platformer", "Cute", "Singleplayer", "Apps", "Arcade",
                          "Adventure", "Mobile", "Taxi"})
        r.keywords.emplace_back(k);
    return r;
}

void AdsManager::Run(const std::weak_ptr<engine::Signal<AdsManager>>& list) {
    // The lock keeps the list alive through Emit, even if a listener drops its last other owner.
    if (auto events = list.lock()) events->Emit();
}

engine::PelmorAds* AdsManager::Pelmor() const { return world().services().pelmorAds.get(); }
engine::BrenvoAds* AdsManager::Brenvo() const { return world().services().brenvoAds.get(); }
std::int64_t AdsManager::Now() const { return SerialDate::LocalNow(*world().services().clock); }

void AdsManager::Awake() { owner_ = world().ClaimPersistent(*this); }

void AdsManager::OnEnable() {
    if (!firstEnableDone_) {
        firstEnableDone_ = true;
        FirstEnable();
    }
    // Only the claimed copy listens; a duplicate would answer the same GameOver with a second ad.
    // OnDisable drops the connection, so each enable makes it anew.
    if (owner_) gameOver_ = world().events().Connect<GameOver>([this](const GameOver&) { OnGameOver(); });
}

void AdsManager::OnDisable() { gameOver_.Disconnect(); }

void AdsManager::FirstEnable() {
    if (!owner_ || world().Instance<AdsManager>() != this) return;
    const std::int64_t now = Now();
    const auto& clock = *world().services().clock;
    auto& prefs = world().prefs();
    std::optional<std::int64_t> firstStart;
    if (prefs.HasKey(kStartingDayKey)) firstStart = SerialDate::UtcTicksFromText(prefs.GetString(kStartingDayKey));
    if (firstStart) {
        const int days = SerialDate::DayOfMonth(now) - SerialDate::DayOfMonth(SerialDate::ToLocal(*firstStart, clock));
        if (days <= 3) nextAdTimeNormal = nextAdTimeFirst3Days;
    } else {
        // Not stored, or stored as something we cannot read: this is the first start.
        prefs.SetString(kStartingDayKey, SerialDate::ToText(now, clock.UtcOffset(clock.NowUtc())));
        // Overwriting the setting itself makes every later push after a shown ad use the
        // first-days interval for this run: 3 minutes instead of 2 with the defaults.
        nextAdTimeNormal = nextAdTimeFirst3Days;
    }
    if (!Pelmor() && !Brenvo()) Log::RunNotice(engine::LogLevel::Info, "no ad networks in this run: no ads are shown");
    if (auto* pelmor = Pelmor()) {
        pelmorRewardBasedVideo_ = &pelmor->RewardedVideo();
        interstitial_ = pelmor->CreateInterstitial(pelmor_interstitialID);
        bannerView_ = pelmor->CreateBannerView(pelmor_bannerID, engine::PelmorAdPosition::Top);
    }
    LoadNewPelmorInterstitial();
    LoadNewPelmorRewardedVideo();
}

void AdsManager::OnGameOver() {
    if (RatePromptTakesTheMoment(world())) return;
    ShowInterstitial();
}

std::int64_t AdsManager::GetSavedNextAdDate() {
    auto& prefs = world().prefs();
    if (prefs.HasKey(kNextAdDateKey)) {
        // The store holds a UTC moment, so a time zone change shifts this result and Now() alike
        // and the wait keeps its length. Unreadable text falls through to now, which makes an ad
        // due at once.
        if (auto utc = SerialDate::UtcTicksFromText(prefs.GetString(kNextAdDateKey)))
            return SerialDate::ToLocal(*utc, *world().services().clock);
    }
    return Now();
}

void AdsManager::SetNextAdDate(double minutes) {
    // NaN would pass through the clamp below and make the cast to an integer undefined.
    if (!std::isfinite(minutes)) return;
    // To the nearest millisecond, kept within the calendar.
    const double ms = std::round(minutes * 60'000.0);
    const double limit = static_cast<double>(SerialDate::kMaxTicks / 10'000);
    // Clamping before the cast keeps the value in range: 2 minutes is 120,000 ms, or 1,200,000,000
    // ticks, and even the limit times 10,000 fits in 64 bits.
    const std::int64_t deltaMs = static_cast<std::int64_t>(std::clamp(ms, -limit, limit));
    const std::int64_t candidate = SerialDate::AddClamped(Now(), deltaMs * 10'000);
    const std::int64_t saved = GetSavedNextAdDate();
    // A shorter or negative push loses to a later saved date: 2 minutes after an ad leaves a
    // 3-hour removal as it is. With nothing saved, zero minutes writes nothing, since saved is
    // then now.
    if (candidate <= saved) return;
    const auto& clock = *world().services().clock;
    world().prefs().SetString(kNextAdDateKey, SerialDate::ToText(candidate, clock.UtcOffset(clock.NowUtc())));
}

bool AdsManager::NextAdDateReached() {
    Log::Info("current time: " + SerialDate::GeneralText(Now()) +
              ", next ad date: " + SerialDate::GeneralText(GetSavedNextAdDate()));
    // Read before the clock: with nothing stored this is a now taken just before the one it is
    // compared with, so the date counts as reached.
    const std::int64_t saved = GetSavedNextAdDate();
    return saved <= Now();
}

void AdsManager::LoadNewPelmorInterstitial() {
    auto* pelmor = Pelmor();
    if (!pelmor) return;
    if (interstitial_ && interstitial_->IsLoaded()) return;
    const engine::PelmorAdRequest request = BuildInterstitialRequest();
    // The one replaced (loading or failed) is released here.
    interstitial_ = pelmor->CreateInterstitial(pelmor_interstitialID);
    interstitial_->LoadAd(request);
}

void AdsManager::LoadNewPelmorRewardedVideo() {
    // Unlike the interstitial, one object serves every load, so the reward connection made on it
    // stays in use.
    if (!pelmorRewardBasedVideo_ || pelmorRewardBasedVideo_->IsLoaded()) return;
    pelmorRewardBasedVideo_->LoadAd(BuildRewardedVideoRequest(), pelmor_rewardedVideoID);
}

bool AdsManager::CanShowPelmorInterstitial() const { return interstitial_ && interstitial_->IsLoaded(); }

bool AdsManager::CanShowBrenvoAds(std::string_view placementID) const {
    auto* brenvo = Brenvo();
    return brenvo && brenvo->IsReady(placementID);
}

bool AdsManager::CanShowRewardedPelmorAds() const { return pelmorRewardBasedVideo_ && pelmorRewardBasedVideo_->IsLoaded(); }

// Returns true only when an ad was handed to a network. Brenvo goes first if preferred, then
// Pelmor, then Brenvo as the fallback when it is not preferred.
bool AdsManager::ShowInterstitial() {
    Log::Info("attempt to show Interstitial");
    // Loading comes before the date check, so a call made too early still gets an ad ready for a
    // later one.
    LoadNewPelmorInterstitial();
    if (!NextAdDateReached()) {
        Log::Info("No ADS available. Try to show later");
        return false;
    }
    if (preferBrenvoInterstitials && CanShowBrenvoAds(brenvoAdsID)) {
        Brenvo()->Show(brenvoAdsID);
        Log::Info("Brenvo ads shown");
    } else if (CanShowPelmorInterstitial()) {
        interstitial_->Show();
    } else if (CanShowBrenvoAds(brenvoAdsID)) {
        Brenvo()->Show(brenvoAdsID);
    } else {
        Log::Info("No ADS available. Try to show later");
        return false;
    }
    SetNextAdDate(nextAdTimeNormal);
    return true;
}

// The date is not asked before the show, only pushed after it. The interstitial preference decides
// here too. If neither network is ready, no list runs and the date stays.
void AdsManager::ShowRewardBasedVideoBrenvoOrPelmor(const Events& finished, const Events& skipped,
                                                    const Events& canceled) {
    if (preferBrenvoInterstitials && CanShowRewardedBrenvoAds()) ShowRewardedBrenvoAds(finished, skipped, canceled);
    else if (CanShowRewardedPelmorAds()) ShowRewardedPelmorVideo(finished, skipped, canceled);
    else if (CanShowRewardedBrenvoAds()) ShowRewardedBrenvoAds(finished, skipped, canceled);
    else return;
    SetNextAdDate(nextAdTimeNormal);
}

void AdsManager::StoreLists(const Events& finished, const Events& skipped, const Events& canceled) {
    // Both networks share this one set, so a new show replaces the lists of the previous one.
    // Callers must keep theirs alive until the result comes.
    eventsOnRewardedVideoFinished = finished;
    eventsOnRewardedVideoSkipped = skipped;
    eventsOnRewardedVideoCanceled = canceled;
}

void AdsManager::ShowRewardedBrenvoAds(const Events& finished, const Events& skipped, const Events& canceled) {
    StoreLists(finished, skipped, canceled);
    if (auto* brenvo = Brenvo()) {
        // The result can arrive after the manager is gone, so the callback holds a Ref and checks
        // it instead of capturing this.
        brenvo->Show(brenvoRewardedAdsID, [self = engine::Ref<AdsManager>(this)](engine::BrenvoShowResult result) {
            if (AdsManager* m = self.Get()) m->HandleShowResult(result);
        });
    }
    SetNextAdDate(nextAdTimeNormal);
}

void AdsManager::HandleShowResult(engine::BrenvoShowResult result) {
    switch (result) {
    case engine::BrenvoShowResult::Failed: Run(eventsOnRewardedVideoCanceled); break;
    case engine::BrenvoShowResult::Skipped: Run(eventsOnRewardedVideoSkipped); break;
    case engine::BrenvoShowResult::Finished: Run(eventsOnRewardedVideoFinished); break;
    }
}

void AdsManager::ShowRewardedPelmorVideo(const Events& finished, const Events& skipped, const Events& canceled) {
    LoadNewPelmorRewardedVideo();
    if (!CanShowRewardedPelmorAds()) return;
    StoreLists(finished, skipped, canceled);
    // Connected once and kept: a second connection would run the finished list twice for one
    // reward.
    if (!rewardConnection_.Connected()) {
        rewardConnection_ = pelmorRewardBasedVideo_->onRewarded.Connect(
            [this](engine::PelmorRewardedVideo* sender, const engine::PelmorReward& reward) {
                HandleRewardBasedVideoRewarded(sender, reward);
            });
    }
    pelmorRewardBasedVideo_->Show();
    SetNextAdDate(nextAdTimeNormal);
}

void AdsManager::HandleRewardBasedVideoRewarded(engine::PelmorRewardedVideo*, const engine::PelmorReward&) {
    Run(eventsOnRewardedVideoFinished);
}

bool AdsManager::ShowPelmorBanner(engine::PelmorAdPosition bannerPosition) {
    Log::Info("attempt to show Banner");
    Log::Info("showBanner...");
    auto* pelmor = Pelmor();
    if (!pelmor) return true;  // requested: there is simply no network to ask
    if (bannerView_) bannerView_->Destroy();
    bannerView_ = pelmor->CreateBannerView(pelmor_bannerID, bannerPosition);
    bannerView_->LoadAd(BuildRewardedVideoRequest());
    bannerView_->Show();
    return true;
}

bool AdsManager::HidePelmorBanner() {
    Log::Info("hide Banner");
    if (!bannerView_) return true;
    bannerView_->Hide();
    bannerView_->Destroy();
    // Dropping the destroyed view makes a repeated hide do nothing and keeps ShowPelmorBanner from
    // destroying it twice.
    bannerView_.reset();
    return true;
}

} // namespace bulwark
