/*
 * Sets the scene's first time scale and ramps it up to normal in a routine. Update watches for the
 * first held key or button and starts the ramp once; the ramp counts real time, since scaled time
 * may stand still.
 */
#include "game/TimeManager.h"

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>

namespace bulwark {

void TimeManager::OnEnable() {
    // Enabling the object again must not freeze a game already running.
    if (started_) return;
    started_ = true;
    world().time().SetTimeScale(startTimeScale);
}

void TimeManager::Update() {
    if (!normalTimeScaleOnInput || hasMadeInput || !input().AnyKeyOrButtonHeld()) return;
    hasMadeInput = true;
    GoToNormalScale();
}

void TimeManager::GoToNormalScale() { StartRoutine(GoToNormalScaleEnum()); }

void TimeManager::PauseGame() { world().time().SetTimeScale(0.0f); }

engine::Routine TimeManager::GoToNormalScaleEnum() {
    engine::Time& t = world().time();
    // The engine caps the scale; a target above the cap could never be reached.
    float target = normalTimeScale;
    if (!std::isfinite(target) || target < 0) {
        engine::Log::Error("TimeManager: normalTimeScale is not a usable scale; using 1");
        target = 1.0f;
    }
    target = std::min(target, engine::Time::kMaxTimeScale);
    // A zero, negative or NaN speed would never bring the loop below to its end.
    if (!(scaleChangeSpeed > 0) || !std::isfinite(scaleChangeSpeed)) {
        engine::Log::Error("TimeManager: scaleChangeSpeed must be above 0; going to normal speed at once");
        t.SetTimeScale(target);
        co_return;
    }
    while (t.timeScale() < target) {
        t.SetTimeScale(t.timeScale() + t.unscaledDeltaTime() * scaleChangeSpeed);
        co_await engine::EndOfFrame{};
    }
    // Removes the last step's overshoot: 0.99 plus 0.02 ends at 1, not 1.01.
    t.SetTimeScale(target);
}

} // namespace bulwark
