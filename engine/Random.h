#pragma once
// One random stream: xoshiro128** with its own range mapping, so the same seed yields
// the same sequence with every standard library. A World owns two (RandomStreams); code
// draws from its world's, never from a shared one.
#include <array>
#include <cstdint>
#include <string>

namespace bulwark::engine {

class Random {
public:
    Random() { Seed(0); }
    explicit Random(std::uint64_t seed) { Seed(seed); }

    void Seed(std::uint64_t seed);
    // Uniform integer in [min, max); returns min when max <= min.
    int Range(int min, int max);
    // Uniform float in the closed range [min, max].
    float Range(float min, float max);
    // Uniform float in [0, 1].
    float Value();
    std::uint32_t NextU32();

    // The whole generator state, to store a stream and continue it later exactly.
    using State = std::array<std::uint32_t, 4>;
    State state() const { return s_; }
    void SetState(const State& state);

    // An independent seed for item `index` of a family named by `base` (splitmix64 of both).
    static std::uint64_t DeriveSeed(std::uint64_t base, std::uint64_t index);

    // Tests replace this stream's draws with a script; nullptr restores the generator.
    struct Source {
        virtual ~Source() = default;
        virtual int Range(int min, int max) = 0;
        virtual float Range(float min, float max) = 0;
    };
    void SetSource(Source* source) { source_ = source; }

private:
    State s_{};
    Source* source_ = nullptr;
};

// 32 hex digits from the system's randomness, never from a world's streams (so it draws
// nothing the game's course depends on): an id no other game or submission has, in any
// instance or run.
std::string UniqueId();

} // namespace bulwark::engine
