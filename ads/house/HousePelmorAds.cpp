/*
 * Implements the Pelmor ad objects on top of the overlay. Each ad asks the shared Core for a game
 * and keeps it until shown, except that a banner puts up its strip as soon as a game arrives. The
 * ads own shares of Core, so it outlives the network object until the last ad goes; the network's
 * destructor clears Core's pointer to it. Loads end later than the call that starts them, so their
 * callbacks first check that the ad still exists.
 */
#include "ads/house/HousePelmorAds.h"

#include "ads/house/HouseAdsOverlay.h"
#include "ads/house/PromotedGames.h"
#include "engine/World.h"

#include <cstdint>
#include <utility>

namespace bulwark {

using engine::PelmorAdRequest;

// What the ads share and may outlive the network object by: the world, the inventory
// and the network's settings. Ads hold it weakly through their own shared pointer.
struct HousePelmorAds::Core {
    engine::World* world;
    std::shared_ptr<PromotedGames> inventory;
    HousePelmorAds* network;  // none once the network is gone: loads fail
    // Cached by Overlay(), and read directly where an overlay must not be created.
    engine::Ref<HouseAdsOverlay> overlay;
    HouseAdsOverlay& Overlay() {
        if (HouseAdsOverlay* o = overlay.Get()) return *o;
        HouseAdsOverlay& o = HouseAdsOverlay::In(*world);
        overlay = engine::Ref<HouseAdsOverlay>(&o);
        return o;
    }
    // A game from the inventory, or none (the load failed); see HouseAdsOverlay::LoadGame.
    template <class Done> void Load(std::weak_ptr<void> alive, Done done) {
        // This failure also arrives by callback after kLoadSeconds, not inside the call, but
        // without the wait for stock that LoadGame may make. If the ad has gone by then, done is
        // not run.
        if (!network || network->failLoads) {
            Overlay().After(HouseAdsOverlay::kLoadSeconds, [alive, done]() mutable {
                if (!alive.expired()) done(nullptr);
            });
            return;
        }
        Overlay().LoadGame(inventory, [alive, done](std::shared_ptr<const PromotedGame> game) mutable {
            if (!alive.expired()) done(std::move(game));  // else the ad is gone, and maybe this core
        });
    }
};

// Has to be owned by a shared_ptr, as CreateInterstitial arranges; otherwise weak_from_this is
// empty and no load ever reports back.
class HousePelmorAds::Interstitial final : public engine::PelmorInterstitial,
                                          public std::enable_shared_from_this<Interstitial> {
public:
    explicit Interstitial(std::shared_ptr<Core> core) : core_(std::move(core)) {}
    bool IsLoaded() const override { return game_ != nullptr && !loading_; }
    void LoadAd(const PelmorAdRequest& request) override {
        if (core_->network) core_->network->lastInterstitialRequest = request;
        game_.reset();
        loading_ = true;
        const std::uint64_t load = ++loads_;
        core_->Load(weak_from_this(), [self = weak_from_this(), load](std::shared_ptr<const PromotedGame> game) {
            auto me = self.lock();
            // Only the latest LoadAd counts. After two calls in a row loads_ is 2, so the answer
            // numbered 1 is dropped and loading_ stays true until number 2 arrives.
            if (!me || me->loads_ != load) return;
            me->loading_ = false;
            me->game_ = std::move(game);
        });
    }
    void Show() override {
        if (!IsLoaded()) return;
        // Emptying game_ makes IsLoaded false from here on, so the next show needs a new LoadAd.
        core_->Overlay().ShowFullScreen(std::exchange(game_, nullptr), nullptr);
    }

private:
    std::shared_ptr<Core> core_;
    std::shared_ptr<const PromotedGame> game_;
    bool loading_ = false;
    std::uint64_t loads_ = 0;
};

class HousePelmorAds::Banner final : public engine::PelmorBannerView, public std::enable_shared_from_this<Banner> {
public:
    Banner(std::shared_ptr<Core> core, engine::PelmorAdPosition position) : core_(std::move(core)), position_(position) {}
    ~Banner() override { Destroy(); }
    void LoadAd(const PelmorAdRequest& request) override {
        if (destroyed_) return;
        if (core_->network) core_->network->lastBannerRequest = request;
        core_->Load(weak_from_this(), [self = weak_from_this(), request](std::shared_ptr<const PromotedGame> game) {
            auto me = self.lock();
            if (!me || me->destroyed_) return;
            // A strip from an earlier load stays up meanwhile, as Drop comes only once a new game
            // is here. The retry holds the banner weakly and so does not keep a released one
            // alive.
            if (!game) {
                // Like a phone's banner, it tries again by itself until it has something.
                me->core_->Overlay().After(kBannerRetrySeconds, [self, request] {
                    if (auto again = self.lock()) again->LoadAd(request);
                });
                return;
            }
            me->Drop();
            me->strip_ = me->core_->Overlay().AddBanner(std::move(game), me->position_);
            // Show may have been called before there was a strip; visible_ has kept that wish
            // until now.
            me->core_->Overlay().SetBannerVisible(me->strip_, me->visible_);
        });
    }
    void Show() override { SetVisible(true); }
    void Hide() override { SetVisible(false); }
    void Destroy() override {
        destroyed_ = true;
        Drop();
    }

private:
    void SetVisible(bool visible) {
        // After Destroy, a later Show still leaves the banner hidden.
        visible_ = visible && !destroyed_;
        if (strip_) core_->Overlay().SetBannerVisible(strip_, visible_);
    }
    void Drop() {
        // Never makes an overlay: a banner released as the world ends finds none.
        if (HouseAdsOverlay* overlay = core_->overlay.Get(); overlay && strip_) overlay->RemoveBanner(strip_);
        strip_ = 0;
    }
    std::shared_ptr<Core> core_;
    engine::PelmorAdPosition position_;
    int strip_ = 0;
    bool visible_ = false;
    bool destroyed_ = false;
};

// The network owns this through a unique_ptr, so weak_from_this is no option; alive_ is the token
// that expires with the object instead.
class HousePelmorAds::Rewarded final : public engine::PelmorRewardedVideo {
public:
    explicit Rewarded(std::shared_ptr<Core> core) : core_(std::move(core)), alive_(std::make_shared<int>(0)) {}
    bool IsLoaded() const override { return game_ != nullptr && !loading_; }
    void LoadAd(const PelmorAdRequest& request, std::string_view adUnitId) override {
        core_->network->lastRewardedRequest = request;
        core_->network->lastRewardedAdUnitId = adUnitId;
        game_.reset();
        loading_ = true;
        const std::uint64_t load = ++loads_;
        core_->Load(alive_, [this, load](std::shared_ptr<const PromotedGame> game) {
            if (loads_ != load) return;
            loading_ = false;
            game_ = std::move(game);
        });
    }
    void Show() override {
        if (!IsLoaded()) return;
        std::weak_ptr<int> alive = alive_;
        // Only a video watched to its end earns the reward; this network reports nothing else.
        core_->Overlay().ShowVideo(std::exchange(game_, nullptr), [this, alive](HouseAdsOverlay::VideoEnd end) {
            // Skipped and failed videos also end up here and are passed over in silence.
            if (!alive.expired() && end == HouseAdsOverlay::VideoEnd::Finished)
                AnnounceReward(engine::PelmorReward{"balls", 3});
        });
    }

private:
    std::shared_ptr<Core> core_;
    std::shared_ptr<int> alive_;  // the callbacks' check that this video still exists
    std::shared_ptr<const PromotedGame> game_;
    bool loading_ = false;
    std::uint64_t loads_ = 0;
};

// Members are built in the order the header declares them, so core_ exists when rewarded_ copies
// it; swapping them there would make it copy a core_ not yet built.
HousePelmorAds::HousePelmorAds(engine::World& world, std::shared_ptr<PromotedGames> inventory)
    : core_(std::make_shared<Core>(Core{&world, std::move(inventory), this, {}})),
      rewarded_(std::make_unique<Rewarded>(core_)) {}

// Ads still held elsewhere keep Core, and with network null their loads fail instead of reading a
// destroyed object.
HousePelmorAds::~HousePelmorAds() { core_->network = nullptr; }

std::shared_ptr<engine::PelmorInterstitial> HousePelmorAds::CreateInterstitial(std::string_view) {
    return std::make_shared<Interstitial>(core_);
}

std::shared_ptr<engine::PelmorBannerView> HousePelmorAds::CreateBannerView(std::string_view,
                                                                           engine::PelmorAdPosition position) {
    return std::make_shared<Banner>(core_, position);
}

engine::PelmorRewardedVideo& HousePelmorAds::RewardedVideo() { return *rewarded_; }

} // namespace bulwark
