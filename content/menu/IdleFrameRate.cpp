/*
 * Polls input once a frame, keeps a timer of quiet real time and lets SetIdle change the world's
 * target rate only when the idle state flips.
 */
#include "content/menu/IdleFrameRate.h"

#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace bulwark::content {

void IdleFrameRate::OnEnable() {
    askedRate_ = world().time().targetFrameRate();
    lastPointer_ = input().PointerPosition();
    quietFor_ = 0;
    idle_ = false;
}

// Stores the pointer position as it compares it, so call it once a frame: a second call would see
// no movement.
bool IdleFrameRate::InputThisFrame() {
    const engine::Input& in = input();
    const engine::Vec2 p = in.PointerPosition();
    const bool moved = p != lastPointer_;
    lastPointer_ = p;
    return moved || in.PointerDown() || in.PointerHeld() || in.PointerUp() || in.AnyKeyOrButtonHeld() ||
           in.AnyKeyOrButtonDown() || in.Wheel() != engine::Vec2(0, 0) || in.TextTyped()[0] != '\0';
}

void IdleFrameRate::Update() {
    if (InputThisFrame()) {
        quietFor_ = 0;
        SetIdle(false);
        return;
    }
    quietFor_ += time().unscaledDeltaTime();
    if (quietFor_ >= idleSeconds) SetIdle(true);
}

void IdleFrameRate::OnDisable() { SetIdle(false); }

void IdleFrameRate::SetIdle(bool idle) {
    if (idle == idle_) return;
    idle_ = idle;
    // 0 or less asks for the display's rate, which is above any idle rate.
    const bool slower = askedRate_ <= 0 || askedRate_ > idleRate;
    // With idleRate 30, an asked rate of 60 idles at 30, while an asked rate of 20 stays 20.
    world().time().SetTargetFrameRate(idle && slower ? idleRate : askedRate_);
}

} // namespace bulwark::content
