#pragma once
// The one shared random generator. Its own arithmetic (xoshiro128** and fixed-point
// range mapping), so the same seed yields the same sequence with every standard library.
#include <cstdint>

namespace bulwark::engine {

class Random {
public:
    static void Seed(std::uint64_t seed);
    // Uniform integer in [min, max); returns min when max <= min.
    static int Range(int min, int max);
    // Uniform float in the closed range [min, max].
    static float Range(float min, float max);
    // Uniform float in [0, 1].
    static float Value();
    static std::uint32_t NextU32();
    // Tests replace the generator with a script of draws; nullptr restores it.
    struct Source {
        virtual ~Source() = default;
        virtual int Range(int min, int max) = 0;
        virtual float Range(float min, float max) = 0;
    };
    static void SetSource(Source* source);
};

} // namespace bulwark::engine
