#include "ads/AdsRewardedVideoPanelShowLogic.h"

#include "ads/AdsManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "game/Player_Fortress.h"
#include "game/ScoreManager.h"
#include "scenes/MenuPanelFlyIn.h"

namespace bulwark {

namespace {

std::int32_t Highscore() {
    const ScoreManager* score = ScoreManager::Instance.Get();
    return score ? score->highscore : 0;
}
// Without the ad manager no ad can come, which reads as "not yet".
bool NextAdDateReached() {
    AdsManager* ads = AdsManager::Instance.Get();
    return ads && ads->NextAdDateReached();
}
bool HasBonusBalls() {
    const Player_Fortress* fortress = Player_Fortress::Instance.Get();
    return fortress && fortress->HasBonusBallsBonus();
}

} // namespace

void AdsRewardedVideoPanelShowLogic::OnEnable() {
    if (started_) return;
    started_ = true;
    if (Highscore() >= minHighscore && NextAdDateReached() && !HasBonusBalls()) {
        if (auto* panel = GetComponent<MenuPanelFlyIn>()) panel->MoveIn(1);
        return;
    }
    if (Highscore() < minHighscore) engine::Log::Info("Highscore not high enough for reward");
    if (!NextAdDateReached()) engine::Log::Info("Next ad date not reached yet");
    if (HasBonusBalls()) engine::Log::Info("Player already has bonus balls");
}

} // namespace bulwark
