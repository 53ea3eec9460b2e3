#pragma once
// One ball of a volley. The physics engine moves it; the ball reports a contact with the
// field's merged shape (tag "FieldManager") as a hit at the contact point, and leaves the
// game when it enters a trigger zone tagged "Border" (the last four balls of a volley
// each start an all-balls-gone check). Balls register with GameStateManager so it can
// count them until their destruction takes effect; balls that fly far outside the field
// are removed by GameStateManager's watchdog.
//
// Stuck guard (a departure from "never touch the velocity after the launch"): every
// physics step a ball that has become much slower or faster than its launch speed gets
// that speed back, and a ball flying within minAxisAngle degrees of a grid axis is turned
// to exactly that angle. Balls bouncing along a row or a column between two blocks would
// otherwise keep a volley alive for a very long time, and a ball that lost its speed
// would keep it alive for ever.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace bulwark {

namespace engine {
class Rigidbody2D;
}

class Player_Ball : public engine::Component {
public:
    // settings
    float minAxisAngle = 1.0f;        // degrees
    float minSpeedFraction = 0.5f;    // of the launch speed
    float maxSpeedFraction = 1.5f;

    // runtime
    engine::Ref<engine::Rigidbody2D> myBody;
    // Learnt from the first step that finds the ball moving.
    float launchSpeed = 0.0f;

    // The border path: log, count, maybe start a check, destroy. Once per ball.
    void ReachBorder();
    // The velocity the stuck guard makes of `v` for a ball launched at `launchSpeed`
    // (pure, for tests). A zero velocity becomes launchSpeed along `fallback`.
    static engine::Vec2 GuardVelocity(engine::Vec2 v, float launchSpeed, float minAxisAngleDeg,
                                      float minSpeedFraction, float maxSpeedFraction, engine::Vec2 fallback);

    void Awake() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;

private:
    bool reachedBorder = false;
};

} // namespace bulwark
