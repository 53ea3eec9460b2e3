#pragma once
// A small shake of the camera it sits on when a block is destroyed, for the feel of the
// hit. The player can switch it off in the menu's settings: stored under "ScreenShake"
// (32-bit integer, 1 on, 0 off, default on), read when the component starts.
//
// Kick(strength) adds to a trauma value (capped at 1) that decays in real time; the
// camera is offset from its resting place by trauma^2 times maxOffset along a fixed
// pattern of sines, so a burst of destroyed blocks at a high time scale shakes no harder
// than the cap and the game's random sequence is never touched. The offset is applied
// after every Update and undone once the frame is drawn: aiming never sees it.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"

#include <string_view>

namespace bulwark::content {

class ScreenShake : public engine::Component {
public:
    static constexpr std::string_view kPreferenceKey = "ScreenShake";

    static bool StoredEnabled(engine::World& world);
    static void StoreEnabled(engine::World& world, bool on);

    // settings
    float maxOffset = 0.25f;      // world units at full trauma (8 pixels in the default window)
    float decayPerSecond = 3.0f;  // trauma lost per real second
    float kickPerBlock = 0.6f;    // one block: about 3 pixels

    bool enabled() const { return enabled_; }
    float trauma() const { return trauma_; }
    engine::Vec2 offset() const { return offset_; }

    void Kick(float strength);
    void Kick() { Kick(kickPerBlock); }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void Settle();
    engine::Routine SettleAfterDrawing();

    bool enabled_ = true;
    float trauma_ = 0;
    float phase_ = 0;
    engine::Vec2 offset_{0, 0};
    bool shaken_ = false;  // offset applied and not yet undone
    engine::Vec3 rest_{0, 0, 0};
};

} // namespace bulwark::content
