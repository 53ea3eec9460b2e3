/*
 * Runs one delayed check per launch, which either flies the rating prompt in or just advances a
 * stored count. Awake claims the persistent slot and counts the start, OnEnable connects the score
 * events and starts the routine, and the routine ends in CheckShowPanel. Answers and score events
 * only write preferences, so they take effect at the next check.
 */
#include "services/RateAppPanelManager.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "game/ScoreManager.h"
#include "scenes/MenuPanelFlyIn.h"


namespace bulwark {

namespace {
bool IsSet(engine::PreferenceStore& prefs, const char* key) { return prefs.GetInt(key, 0) == 1; }

MenuPanelFlyIn* FindPanel(engine::World& world) {
    engine::GameObject* o = world.FindWithTag(RateAppPanelManager::kPanelTag);
    return o ? o->GetComponent<MenuPanelFlyIn>() : nullptr;
}
} // namespace

void RateAppPanelManager::Awake() {
    // A copy that loses the claim keeps owner_ false, which makes its OnEnable do nothing and
    // leaves the start uncounted.
    if (!world().ClaimPersistent(*this)) return;
    owner_ = true;
    // Counted in one statement, so instances started together each count.
    startsBefore_ = world().prefs().AddInt(kStartCountKey, 1) - 1;
}

void RateAppPanelManager::OnEnable() {
    if (!owner_) return;
    ListenToScores();
    // Enabling again reconnects the score events, which OnDisable dropped, but does not schedule a
    // second check.
    if (checkScheduled_) return;
    checkScheduled_ = true;
    // Set before the routine starts, because the routine takes an empty due time as a cancelled
    // check.
    launchCheckDue_ = time().timeExact() + kLaunchCheckDelay;
    StartRoutine(CheckAfterStart());
}

void RateAppPanelManager::OnDisable() {
    rateTime_.Disconnect();
    launchCheckDue_.reset();  // its routine ends with the object: the check no longer comes
}

void RateAppPanelManager::ListenToScores() {
    rateTime_ = world().events().Connect<RateTimeMarked>([this](const RateTimeMarked& e) {
        if (e.goodTime) SetIsGoodTimeToRateApp();
        else SetIsBadTimeToRateApp();
    });
}

engine::Routine RateAppPanelManager::CheckAfterStart() {
    // The due time is read afresh on each test, so SetLaunchCheckDue can move it during the wait;
    // clearing it ends the wait and the routine without a check.
    co_await engine::WaitUntil{[this] { return !launchCheckDue_ || time().timeExact() >= *launchCheckDue_; }};
    if (!launchCheckDue_) co_return;
    launchCheckDue_.reset();
    CheckShowPanel();
}

void RateAppPanelManager::CheckShowPanel() {
    if (RatePanelAlreadyShown() && !(world().config().developmentRun && canAlwaysShowInEditor)) return;
    // AddInt returns the new count, so with firstShowCount at 15 the 15th check shows the prompt,
    // and so does each later one until an answer changes the preferences.
    const int checks = world().prefs().AddInt(kCounterKey, 1);
    const int later = world().prefs().GetInt(kLaterKey, 0);
    if (IsGoodTimeToRateApp()) {
        ShowPanel();
        return;
    }
    int threshold = 0;
    if (later == 1) threshold = showLaterCount;
    else if (later == 0) threshold = firstShowCount;
    else return;
    if (checks >= threshold) ShowPanel();
}

bool RateAppPanelManager::RatePanelAlreadyShown() const { return IsSet(world().prefs(), kWasRatedKey) || IsSet(world().prefs(), kNeverKey); }
bool RateAppPanelManager::IsGoodTimeToRateApp() const { return IsSet(world().prefs(), kGoodTimeKey); }
void RateAppPanelManager::SetIsGoodTimeToRateApp() { world().prefs().SetInt(kGoodTimeKey, 1); }
void RateAppPanelManager::SetIsBadTimeToRateApp() { world().prefs().SetInt(kGoodTimeKey, 0); }
void RateAppPanelManager::SetAppWasRatedTrue() { world().prefs().SetInt(kWasRatedKey, 1); }
void RateAppPanelManager::SetRateNever() { world().prefs().SetInt(kNeverKey, 1); }

void RateAppPanelManager::ResetAppRateCounter() {
    world().prefs().SetInt(kCounterKey, 0);
    world().prefs().SetInt(kLaterKey, 1);
}

void RateAppPanelManager::ShowPanel() {
    MenuPanelFlyIn* panel = FindPanel(world());
    // Returning before the flag is cleared keeps a good moment pending for a later check when the
    // scene has no panel.
    if (!panel) return;
    panel->MoveIn(flyInSide);
    world().prefs().SetInt(kGoodTimeKey, 0);
}

void RateAppPanelManager::MovePanelOut() {
    if (MenuPanelFlyIn* panel = FindPanel(world())) panel->MoveOut(flyInSide);
}

} // namespace bulwark
