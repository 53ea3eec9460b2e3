/*
 * Simulates a burst of short-lived particles. Play() replaces the list with new ones at the
 * object's position, Update() moves them and drops the expired, and Draw() works out size and fade
 * from age alone. played_ tells a burst that has ended from one that has not begun, so an object
 * waiting for its first Play() is not destroyed.
 */
#include "engine/render/ParticleBurst.h"

#include "engine/GameObject.h"
#include "engine/RenderBackend.h"
#include "engine/Time.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>

namespace bulwark::engine {

namespace {
constexpr float kTwoPi = 6.28318531f;
} // namespace

float ParticleBurst::NextUnit() {
    // xorshift32: small, fast, and independent of the game's generator.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216, still below
    // 1.
    return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleBurst::Awake() {
    if (playOnAwake) Play();
}

void ParticleBurst::Play() {
    // Xorshift can never leave a zero state, so the low bit is forced on.
    rng_ = world().presentation().NextU32() | 1u;
    played_ = true;
    const int n = std::clamp(count, 0, 10000);
    particles_.clear();
    particles_.reserve(static_cast<std::size_t>(n));
    const Vec3 p = transform().position();
    const float lo = std::min(minSpeed, maxSpeed), hi = std::max(minSpeed, maxSpeed);
    for (int i = 0; i < n; ++i) {
        const float angle = kTwoPi * NextUnit();
        const float speed = lo + (hi - lo) * NextUnit();
        const float life = std::max(lifetime, 0.0f) * (0.75f + 0.25f * NextUnit());
        particles_.push_back({{p.x, p.y}, Vec2(std::cos(angle), std::sin(angle)) * speed, 0.0f, life});
    }
}

void ParticleBurst::Update() {
    const float dt = time().deltaTime();
    if (dt > 0 && !particles_.empty()) {
        // Clamped so a long step cannot reverse the motion: drag 2 with dt 0.6 would otherwise
        // give a factor of -0.2.
        const float keep = std::max(0.0f, 1.0f - drag * dt);
        for (Particle& q : particles_) {
            q.age += dt;
            q.velocity = q.velocity * keep + gravity * dt;
            q.position += q.velocity * dt;
        }
        std::erase_if(particles_, [](const Particle& q) { return q.age >= q.life; });
    }
    // Stop() leaves played_ set, so a stopped burst also counts as done.
    if (played_ && particles_.empty() && destroyWhenDone && !gameObject().IsMarkedForDestroy())
        world().Destroy(gameObject());
}

void ParticleBurst::Draw(RenderBackend& backend, const ScreenMapping& mapping) {
    const float z = transform().position().z;
    for (const Particle& q : particles_) {
        const float f = q.life > 0 ? std::clamp(q.age / q.life, 0.0f, 1.0f) : 1.0f;
        Color c = color;
        c.a *= 1.0f - f;
        if (c.a <= 0) continue;
        const float half = 0.5f * (size + (endSize - size) * f) * mapping.pixelsPerUnit;
        if (!(half > 0.05f)) continue;
        const Vec2 s = mapping.ToScreen({q.position.x, q.position.y, z});
        if (shape == Shape::Circle) backend.FillCircle(s, half, c);
        else backend.FillRect({s.x - half, s.y - half, 2 * half, 2 * half}, c);
    }
}

} // namespace bulwark::engine
