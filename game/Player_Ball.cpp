/*
 * Keeps a ball bouncing until it enters the border zone and passes its brick hits on to the field.
 * Awake finds the body and registers the ball; FixedUpdate then learns the launch speed and
 * corrects later velocities through GuardVelocity, while the contact callbacks report hits or end
 * the ball. Once reachedBorder is set, steps and contacts are ignored while the destruction is
 * pending.
 */
#include "game/Player_Ball.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/FieldManager.h"
#include "game/GameStateManager.h"

#include <cmath>

namespace bulwark {

using engine::Vec2;

// Repairs the speed first and the angle second, so the turn works with the repaired speed. With
// launch 10 and fractions 0.5 and 1.5, a speed of 4 becomes 10 while 6 stays 6.
Vec2 Player_Ball::GuardVelocity(Vec2 v, float launch, float minAxisAngleDeg, float minFraction, float maxFraction,
                                Vec2 fallback) {
    // The negated test turns away a NaN launch speed along with zero and negative ones.
    if (!(launch > 0)) return v;
    float speed = glm::length(v);
    if (!std::isfinite(speed)) return v;
    if (speed < 1e-4f) {
        const float fl = glm::length(fallback);
        v = fl > 1e-6f ? fallback / fl : Vec2(0, 1);
        speed = 1.0f;
        v *= launch;
        speed = launch;
    } else if (speed < minFraction * launch || speed > maxFraction * launch) {
        v *= launch / speed;
        speed = launch;
    }
    // Angle to the nearest grid axis, in the first quadrant of |v|.
    const float ax = std::abs(v.x), ay = std::abs(v.y);
    const float minRad = minAxisAngleDeg * engine::kDegToRad;
    // Smaller component over larger gives 0 to 45 degrees, whichever axis is nearer.
    const float angle = std::atan2(std::min(ax, ay), std::max(ax, ay));
    if (angle >= minRad) return v;
    // Turn away from the axis, keeping the signs; a zero component turns positive.
    const float big = std::cos(minRad) * speed, small = std::sin(minRad) * speed;
    const float sx = v.x < 0 ? -1.0f : 1.0f, sy = v.y < 0 ? -1.0f : 1.0f;
    // The larger component stays the larger: (10, 0) with 1 degree becomes about (9.998, 0.175),
    // still at speed 10.
    return ax >= ay ? Vec2(sx * big, sy * small) : Vec2(sx * small, sy * big);
}

void Player_Ball::Awake() {
    myBody = GetComponent<engine::Rigidbody2D>();
    if (auto* gsm = world().Instance<GameStateManager>()) gsm->RegisterBall(*this);
}

void Player_Ball::OnDestroy() { if (auto* gsm = world().Instance<GameStateManager>()) gsm->UnregisterBall(*this); }

void Player_Ball::FixedUpdate() {
    engine::Rigidbody2D* body = myBody.Get();
    if (!body || reachedBorder) return;
    const Vec2 v = body->velocity();
    // Without a launch speed there is nothing to compare with, so guarding starts one step after
    // the speed is learnt.
    if (!(launchSpeed > 0)) {
        const float s = glm::length(v);
        if (s > 1e-3f && std::isfinite(s)) launchSpeed = s;
        return;
    }
    const engine::Vec3 p = transform().position();
    // A ball at rest heads outward, away from the fortress.
    const Vec2 out = glm::length(Vec2(p.x, p.y)) > 1e-3f ? Vec2(p.x, p.y) : Vec2(0, 1);
    const Vec2 guarded = GuardVelocity(v, launchSpeed, minAxisAngle, minSpeedFraction, maxSpeedFraction, out);
    // GuardVelocity returns v unchanged when nothing needs repair, so the exact comparison spares
    // the body a needless write.
    if (guarded != v) body->SetVelocity(guarded);
}

void Player_Ball::OnCollisionEnter2D(const engine::Collision2D& collision) {
    if (reachedBorder) return;
    const engine::GameObject* other = collision.gameObject();
    if (!other || !other->CompareTag("FieldManager")) return;
    if (collision.contactCount() == 0) return;
    if (auto* field = world().Instance<FieldManager>()) field->HitBrick(collision.GetContact(0).point);
}

void Player_Ball::OnTriggerEnter2D(engine::Collider2D& other) {
    if (other.gameObject().CompareTag("Border")) ReachBorder();
}

void Player_Ball::ReachBorder() {
    if (reachedBorder) return;
    reachedBorder = true;
    engine::Log::Info("Ball reached border");
    if (auto* gsm = world().Instance<GameStateManager>())
        if (gsm->CountBalls() <= 4) gsm->WaitAndCheckAllBallsGone();
    world().Destroy(gameObject());
}

} // namespace bulwark
