#pragma once
// A one-shot burst of small squares or discs flying out from the object's position,
// slowing down, shrinking and fading over their lifetime (scaled time). Play() starts
// a burst where the object stands now; particles then move in world space on their
// own. With playOnAwake a cloned template bursts as soon as it is created; with
// destroyWhenDone the object is destroyed once the last particle has faded.
//
// Directions and speeds come from the burst's own generator, seeded with one draw from
// the world's presentation stream: effects never touch the rules' stream.
#include "engine/Math.h"
#include "engine/render/RendererComponent.h"

#include <cstdint>
#include <vector>

namespace bulwark::engine {

class ParticleBurst : public RendererComponent {
public:
    enum class Shape { Square, Circle };

    int count = 12;
    float lifetime = 0.6f;            // seconds; each particle lives 75..100% of it
    float minSpeed = 2, maxSpeed = 5; // world units per second
    float drag = 2.0f;                // fraction of speed lost per second
    Vec2 gravity{0, 0};               // world units per second squared
    float size = 0.15f;               // world units
    float endSize = 0.05f;            // at the end of a particle's life
    Color color{1, 1, 1, 1};
    Shape shape = Shape::Square;
    bool playOnAwake = true;
    bool destroyWhenDone = false;

    void Play();
    void Stop() { particles_.clear(); }
    bool IsPlaying() const { return !particles_.empty(); }
    int aliveCount() const { return static_cast<int>(particles_.size()); }

    void Awake() override;
    void Update() override;
    void Draw(RenderBackend& backend, const ScreenMapping& mapping) override;

private:
    struct Particle {
        Vec2 position, velocity;
        float age, life;
    };
    float NextUnit(); // uniform in [0, 1)

    std::vector<Particle> particles_;
    std::uint32_t rng_ = 0;
    bool played_ = false;
};

} // namespace bulwark::engine
