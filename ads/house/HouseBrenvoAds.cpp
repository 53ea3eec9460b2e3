/*
 * Keeps one game in stock per placement. IsReady starts a load when a placement has none, the
 * overlay calls back with a game or none, and Show takes the game out, starts the next load and
 * hands the game to the overlay to draw. The state lives in placements_, which is mutable because
 * the const IsReady changes it.
 */
#include "ads/house/HouseBrenvoAds.h"

#include "ads/house/HouseAdsOverlay.h"
#include "ads/house/PromotedGames.h"
#include "engine/World.h"

namespace bulwark {

HouseBrenvoAds::HouseBrenvoAds(engine::World& world, std::shared_ptr<PromotedGames> inventory)
    : world_(world), inventory_(std::move(inventory)) {}

void HouseBrenvoAds::Load(const std::string& name) const {
    Placement& p = placements_[name];
    p.loading = true;
    // The overlay holds the callback for ten seconds or so at worst, possibly past this object's
    // life; the weak token is tested before any member is touched.
    std::weak_ptr<int> alive = alive_;
    auto loaded = [this, alive, name](std::shared_ptr<const PromotedGame> game) {
        if (alive.expired()) return;
        Placement& p = placements_[name];
        p.loading = false;
        p.game = game;
        if (!game) p.retryAt = world_.time().unscaledTimeExact() + kRetrySeconds;
    };
    HouseAdsOverlay::In(world_).LoadGame(failLoads ? nullptr : inventory_, std::move(loaded));
}

bool HouseBrenvoAds::IsReady(std::string_view placement) const {
    auto it = placements_.find(placement);
    if (it == placements_.end()) {
        Load(std::string(placement));
        return false;
    }
    const Placement& p = it->second;
    if (p.game) return true;
    // A load that fails at 100.5 sets retryAt to 105.5: a question at 103 starts nothing, one at
    // 106 loads again.
    if (!p.loading && world_.time().unscaledTimeExact() >= p.retryAt) Load(it->first);
    return false;
}

std::shared_ptr<const PromotedGame> HouseBrenvoAds::Take(std::string_view placement) {
    auto it = placements_.find(placement);
    if (it == placements_.end() || !it->second.game) return nullptr;
    auto game = std::move(it->second.game);
    it->second.game.reset();
    Load(it->first);  // ready again for the next show
    return game;
}

void HouseBrenvoAds::Show(std::string_view placement) {
    if (auto game = Take(placement)) HouseAdsOverlay::In(world_).ShowFullScreen(std::move(game), nullptr);
}

void HouseBrenvoAds::Show(std::string_view placement, ResultCallback onResult) {
    // With nothing loaded Take gives null, which ShowVideo reports as Failed, so onResult still
    // gets an answer.
    HouseAdsOverlay::In(world_).ShowVideo(Take(placement), [onResult = std::move(onResult)](HouseAdsOverlay::VideoEnd end) {
        if (!onResult) return;
        switch (end) {
        case HouseAdsOverlay::VideoEnd::Finished: onResult(engine::BrenvoShowResult::Finished); break;
        case HouseAdsOverlay::VideoEnd::Skipped: onResult(engine::BrenvoShowResult::Skipped); break;
        case HouseAdsOverlay::VideoEnd::Failed: onResult(engine::BrenvoShowResult::Failed); break;
        }
    });
}

} // namespace bulwark
