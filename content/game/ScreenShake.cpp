/*
 * Kick raises trauma_, LateUpdate turns it into an offset from the resting place, and a routine
 * started on enabling takes the offset back at the end of each frame. shaken_ tells whether an
 * offset is still applied, so Settle can be called at any time.
 */
#include "content/game/ScreenShake.h"

#include "engine/GameObject.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/Time.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>

namespace bulwark::content {

bool ScreenShake::StoredEnabled(engine::World& world) { return world.prefs().GetInt(kPreferenceKey, 1) != 0; }

// Changes only the preference; a component already started keeps its enabled_.
void ScreenShake::StoreEnabled(engine::World& world, bool on) { world.prefs().SetInt(kPreferenceKey, on ? 1 : 0); }

void ScreenShake::Awake() { world().ClaimScene(*this); }

void ScreenShake::Start() { enabled_ = StoredEnabled(world()); }

void ScreenShake::OnEnable() { StartRoutine(SettleAfterDrawing()); }

void ScreenShake::OnDisable() {
    Settle();
    trauma_ = 0;
}

void ScreenShake::OnDestroy() {
    Settle();
    world().Release(*this);
}

void ScreenShake::Kick(float strength) {
    // Written as a negation so that NaN is dropped along with zero and negative strengths.
    if (!enabled_ || !(strength > 0)) return;
    trauma_ = std::min(1.0f, trauma_ + strength);
}

engine::Routine ScreenShake::SettleAfterDrawing() {
    while (true) {
        co_await engine::EndOfFrame{};
        Settle();
    }
}

void ScreenShake::LateUpdate() {
    if (trauma_ <= 0) return;
    const float dt = time().unscaledDeltaTime();
    trauma_ = std::max(0.0f, trauma_ - decayPerSecond * dt);
    phase_ += dt;
    // With the default settings, trauma 0.6 after 0.1 s is 0.3, giving 0.09 * 0.25 = 0.0225 units
    // at most per axis.
    const float amount = trauma_ * trauma_ * maxOffset;
    // Incommensurate frequencies: a jitter that never visibly repeats.
    offset_ = {amount * std::sin(phase_ * 71.0f), amount * std::sin(phase_ * 53.0f + 1.3f)};
    // If an offset is still applied, the current position is not the resting one and must not be
    // recorded.
    if (!shaken_) rest_ = transform().localPosition();
    shaken_ = true;
    transform().SetLocalPosition({rest_.x + offset_.x, rest_.y + offset_.y, rest_.z});
}

// Back exactly where it rested (no rounding drift over many shakes).
void ScreenShake::Settle() {
    if (!shaken_) return;
    transform().SetLocalPosition(rest_);
    shaken_ = false;
    offset_ = {0, 0};
}

} // namespace bulwark::content
