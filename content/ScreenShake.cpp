/*
 * Shakes its object for the length of a drawn frame only. Kick raises the trauma, LateUpdate turns
 * it into an offset on the local position, and a routine started on enable calls Settle at the end
 * of the frame to take that offset off again.
 */
#include "content/ScreenShake.h"

#include "engine/GameObject.h"
#include "engine/PreferenceStore.h"
#include "engine/Time.h"

#include <algorithm>
#include <cmath>

namespace bulwark::content {

bool ScreenShake::StoredEnabled() { return engine::PreferenceStore::Shared().GetInt(kPreferenceKey, 1) != 0; }

void ScreenShake::StoreEnabled(bool on) { engine::PreferenceStore::Shared().SetInt(kPreferenceKey, on ? 1 : 0); }

void ScreenShake::Awake() { Instance = engine::Ref<ScreenShake>(this); }

void ScreenShake::Start() { enabled_ = StoredEnabled(); }

void ScreenShake::OnEnable() { StartRoutine(SettleAfterDrawing()); }

void ScreenShake::OnDisable() {
    Settle();
    trauma_ = 0;
}

void ScreenShake::OnDestroy() {
    Settle();
    // Cleared only if it still points here, so a newer shake that has taken over stays registered.
    if (Instance.Get() == this) Instance.Reset();
}

void ScreenShake::Kick(float strength) {
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // strengths.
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
    // Squaring makes weak shakes fade quickly: a trauma of 0.5 gives a quarter of maxOffset.
    const float amount = trauma_ * trauma_ * maxOffset;
    // Incommensurate frequencies: a jitter that never visibly repeats.
    offset_ = {amount * std::sin(phase_ * 71.0f), amount * std::sin(phase_ * 53.0f + 1.3f)};
    const engine::Vec3 p = transform().localPosition();
    transform().SetLocalPosition({p.x + offset_.x, p.y + offset_.y, p.z});
}

void ScreenShake::Settle() {
    if (offset_.x == 0 && offset_.y == 0) return;
    const engine::Vec3 p = transform().localPosition();
    // Subtracts the offset and restores no saved position, so movement by other code in between is
    // kept.
    transform().SetLocalPosition({p.x - offset_.x, p.y - offset_.y, p.z});
    offset_ = {0, 0};
}

} // namespace bulwark::content
