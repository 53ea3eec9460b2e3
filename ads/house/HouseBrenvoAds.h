#pragma once
// Our own Brenvo network: house ads for the games of the inventory. Each placement
// loads itself the first time it is asked about and again after every show (a load
// takes HouseAdsOverlay::kLoadSeconds of real time, waits while the inventory is still
// empty and fails when it stays empty or failLoads is set; a failed placement tries
// again on the next question after kRetrySeconds).
// Show(placement) puts up the full-screen ad; Show(placement, onResult) plays the
// rewarded slideshow and reports finished, skipped or failed.
#include "engine/services/BrenvoAds.h"

#include <map>
#include <memory>
#include <string>

namespace bulwark::engine {
class World;
}

namespace bulwark {

class PromotedGames;
struct PromotedGame;

class HouseBrenvoAds final : public engine::BrenvoAds {
public:
    static constexpr float kRetrySeconds = 5.0f;

    HouseBrenvoAds(engine::World& world, std::shared_ptr<PromotedGames> inventory);

    bool IsReady(std::string_view placement) const override;
    void Show(std::string_view placement) override;
    void Show(std::string_view placement, ResultCallback onResult) override;

    bool failLoads = false;

private:
    struct Placement {
        bool loading = false;
        double retryAt = 0;
        std::shared_ptr<const PromotedGame> game;
    };
    void Load(const std::string& placement) const;
    std::shared_ptr<const PromotedGame> Take(std::string_view placement);

    engine::World& world_;
    std::shared_ptr<PromotedGames> inventory_;
    mutable std::map<std::string, Placement, std::less<>> placements_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace bulwark
