/*
 * Decides once, at the first enable, whether to bring in the reward offer, by asking three other
 * managers for their state. A manager that is absent gives a default answer instead of an error.
 */
#include "ads/AdsRewardedVideoPanelShowLogic.h"

#include "ads/AdsManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "game/Player_Fortress.h"
#include "game/ScoreManager.h"
#include "scenes/MenuPanelFlyIn.h"

namespace bulwark {

namespace {

// A missing score manager reads as 0, which keeps the panel away under the default minimum.
std::int32_t Highscore(const engine::World& world) {
    const ScoreManager* score = world.Instance<ScoreManager>();
    return score ? score->highscore : 0;
}
// Without the ad manager no ad can come, which reads as "not yet".
bool NextAdDateReached(const engine::World& world) {
    AdsManager* ads = world.Instance<AdsManager>();
    return ads && ads->NextAdDateReached();
}
bool HasBonusBalls(const engine::World& world) {
    const Player_Fortress* fortress = world.Instance<Player_Fortress>();
    return fortress && fortress->HasBonusBallsBonus();
}

} // namespace

void AdsRewardedVideoPanelShowLogic::OnEnable() {
    if (started_) return;
    started_ = true;
    // The minimum is inclusive: with 8000, a best score of 8000 qualifies and 7999 does not.
    if (Highscore(world()) >= minHighscore && NextAdDateReached(world()) && !HasBonusBalls(world())) {
        if (auto* panel = GetComponent<MenuPanelFlyIn>()) panel->MoveIn(1);
        return;
    }
    // The tests are separate, so several reasons can be logged together.
    if (Highscore(world()) < minHighscore) engine::Log::Info("Highscore not high enough for reward");
    if (!NextAdDateReached(world())) engine::Log::Info("Next ad date not reached yet");
    if (HasBonusBalls(world())) engine::Log::Info("Player already has bonus balls");
}

} // namespace bulwark
