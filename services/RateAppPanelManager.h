#pragma once
// When to ask the player for a rating, and their answers, all in the preference store.
// A persistent singleton: the first copy survives scene loads and checks once per
// launch, 0.5 scaled seconds after it starts; later copies destroy their object.
//
// A check counts itself under "AppRateCounter" and shows the prompt (the panel tagged
// "RateAppPanel", flying in from flyInSide) when a good moment is pending or the count
// reached its threshold; answers (rate, later, never) come from RateAppRelatedButton.
// RateTimeMarked from the score manager sets and clears the good-moment flag. The end of a
// game asks IsGoodTimeToRateApp and RatePanelAlreadyShown before offering an ad.
//
// The manager also counts one start per launch under "AppButtonDelayedCounter", the
// start count that RateAppButtonDelayed compares: StartsBeforeThisLaunch is the value
// the launch found, so every scene of one launch decides alike.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Signal.h"

#include <array>
#include <cstdint>
#include <optional>

namespace bulwark {

class RateAppPanelManager : public engine::Component {
public:
    static constexpr const char* kPanelTag = "RateAppPanel";
    static constexpr const char* kCounterKey = "AppRateCounter";
    static constexpr const char* kLaterKey = "RateAppLater";
    static constexpr const char* kGoodTimeKey = "RateAppGoodTimeNow";
    static constexpr const char* kWasRatedKey = "AppWasRated";
    static constexpr const char* kNeverKey = "RateNever";
    static constexpr const char* kStartCountKey = "AppButtonDelayedCounter";
    // What a check reads: the preferences that decide whether the prompt comes up.
    static constexpr std::array<const char*, 5> kCheckKeys{kCounterKey, kLaterKey, kGoodTimeKey, kWasRatedKey,
                                                           kNeverKey};
    static constexpr float kLaunchCheckDelay = 0.5f;

    // settings
    std::int32_t flyInSide = 4;  // MenuPanelFlyIn::Position::Right
    std::int32_t firstShowCount = 15;
    std::int32_t showLaterCount = 15;
    bool canAlwaysShowInEditor = true;  // a --dev run ignores earlier answers

    void CheckShowPanel();
    bool RatePanelAlreadyShown() const;
    bool IsGoodTimeToRateApp() const;
    void SetIsGoodTimeToRateApp();
    void SetIsBadTimeToRateApp();
    void SetAppWasRatedTrue();
    void ResetAppRateCounter();
    void SetRateNever();
    void MovePanelOut();

    std::int32_t StartsBeforeThisLaunch() const { return startsBefore_; }

    // The scaled time (Time::timeExact) of this launch's check while it is still to come.
    // A replay moves it to where the recorded launch had it, or drops it (nullopt).
    std::optional<double> LaunchCheckDue() const { return launchCheckDue_; }
    void SetLaunchCheckDue(std::optional<double> at) { launchCheckDue_ = at; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowPanel();
    void ListenToScores();
    engine::Routine CheckAfterStart();

    bool owner_ = false;
    bool checkScheduled_ = false;
    std::optional<double> launchCheckDue_;
    std::int32_t startsBefore_ = 0;
    engine::ScopedConnection rateTime_;
};

} // namespace bulwark
