#pragma once
// Our own Pelmor network: house ads for the games of the inventory, drawn by the
// world's HouseAdsOverlay. A load takes HouseAdsOverlay::kLoadSeconds of real time,
// waits while the inventory is still empty and fails when it stays empty (or failLoads
// is set: at once); a failed or shown ad is not loaded; a banner whose load failed tries
// again every kBannerRetrySeconds. The last request of each kind is kept for inspection.
#include "engine/services/PelmorAds.h"

#include <memory>
#include <string>

namespace bulwark::engine {
class World;
}

namespace bulwark {

class PromotedGames;

class HousePelmorAds final : public engine::PelmorAds {
public:
    static constexpr float kBannerRetrySeconds = 5.0f;

    HousePelmorAds(engine::World& world, std::shared_ptr<PromotedGames> inventory);
    ~HousePelmorAds() override;

    std::shared_ptr<engine::PelmorInterstitial> CreateInterstitial(std::string_view adUnitId) override;
    std::shared_ptr<engine::PelmorBannerView> CreateBannerView(std::string_view adUnitId,
                                                               engine::PelmorAdPosition position) override;
    engine::PelmorRewardedVideo& RewardedVideo() override;

    bool failLoads = false;
    engine::PelmorAdRequest lastInterstitialRequest;
    engine::PelmorAdRequest lastRewardedRequest;
    engine::PelmorAdRequest lastBannerRequest;
    std::string lastRewardedAdUnitId;

private:
    struct Core;
    class Interstitial;
    class Banner;
    class Rewarded;
    std::shared_ptr<Core> core_;
    std::unique_ptr<Rewarded> rewarded_;
};

} // namespace bulwark
