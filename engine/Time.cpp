/*
 * Turns real frame time into scaled game time and a count of physics steps, carrying the unused
 * remainder over in accumulator_.
 */
#include "engine/Time.h"

#include <algorithm>
#include <cmath>

namespace bulwark::engine {

void Time::SetTimeScale(float s) {
    // NaN fails the comparison and becomes 0, as does minus infinity; plus infinity becomes the
    // maximum.
    if (!std::isfinite(s)) s = s > 0 ? kMaxTimeScale : 0.0f;
    timeScale_ = std::clamp(s, 0.0f, kMaxTimeScale);
}

void Time::SetClock(const Clock& c) {
    time_ = std::isfinite(c.time) ? c.time : 0;
    unscaledTime_ = std::isfinite(c.unscaledTime) ? c.unscaledTime : 0;
    accumulator_ = std::isfinite(c.accumulator) ? std::clamp(c.accumulator, 0.0f, kFixedStep) : 0;
    SetTimeScale(c.timeScale);
}

int Time::Advance(float realSeconds) {
    if (!std::isfinite(realSeconds) || realSeconds < 0) realSeconds = 0;
    unscaledDeltaTime_ = std::min(realSeconds, kMaxFrameTime);
    float scaled = unscaledDeltaTime_ * timeScale_;
    // At scale 100 a 0.1 s frame asks for 10 scaled seconds, but the room is 200 * 0.02 = 4, less
    // the remainder carried in.
    const float room = kMaxStepsPerFrame * kFixedStep - accumulator_;
    scaled = std::min(scaled, std::max(room, 0.0f));
    deltaTime_ = scaled;
    time_ += scaled;
    unscaledTime_ += unscaledDeltaTime_;
    ++frameCount_;
    accumulator_ += scaled;
    // A hair of tolerance so 0.02 accumulated from float frame times still takes its step.
    int steps = 0;
    while (accumulator_ + 1e-6f >= kFixedStep && steps < kMaxStepsPerFrame) {
        accumulator_ -= kFixedStep;
        ++steps;
    }
    // The tolerance can take a step slightly early and leave a tiny negative remainder.
    if (accumulator_ < 0) accumulator_ = 0;
    return steps;
}

} // namespace bulwark::engine
