/*
 * Turns seeds into generator state and raw draws into numbers in a range. Seeding goes through
 * splitmix, so nearby seeds still give well-mixed state words. Both Range overloads hand the draw
 * to an installed source first and otherwise spend at most one NextU32. Value is a Range call, so
 * a script covers it too.
 */
#include "engine/Random.h"

#include <cstdio>
#include <random>

namespace bulwark::engine {

namespace {
// k must be 1 to 31: at 0 the right shift would be by 32, which is undefined.
std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

void Random::Seed(std::uint64_t seed) {
    std::uint64_t x = seed;
    for (int i = 0; i < 4; i += 2) {
        std::uint64_t v = splitmix(x);
        s_[i] = static_cast<std::uint32_t>(v);
        s_[i + 1] = static_cast<std::uint32_t>(v >> 32);
    }
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

void Random::SetState(const State& state) {
    s_ = state;
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;  // the all-zero state never moves
}

std::uint64_t Random::DeriveSeed(std::uint64_t base, std::uint64_t index) {
    std::uint64_t x = base;
    const std::uint64_t a = splitmix(x);
    x = a ^ index;
    return splitmix(x);
}

std::uint32_t Random::NextU32() {
    const std::uint32_t result = rotl(s_[1] * 5, 7) * 9;
    // Saved before the xors below change s_[1]. The order of these steps fixes the sequence, so
    // stored seeds and states depend on it.
    const std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 11);
    return result;
}

int Random::Range(int min, int max) {
    if (source_) return source_->Range(min, max);
    if (max <= min) return min;
    // Widened before subtracting because max - min can overflow an int. With min -2 and max 3 the
    // span is 5, and a draw of 0x80000000 scales to 2, giving 0.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Lemire's multiply-shift: no modulo bias worth noting for spans this small.
    const std::uint64_t r = (static_cast<std::uint64_t>(NextU32()) * span) >> 32;
    return static_cast<int>(min + static_cast<std::int64_t>(r));
}

float Random::Range(float min, float max) {
    if (source_) return source_->Range(min, max);
    // 24 bits over [0, 2^24] inclusive so both ends can be drawn.
    const std::uint32_t r = NextU32() % ((1u << 24) + 1u);
    const float t = static_cast<float>(r) / static_cast<float>(1u << 24);
    return min + (max - min) * t;
}

float Random::Value() { return Range(0.0f, 1.0f); }

std::string UniqueId() {
    std::random_device device;
    std::uniform_int_distribution<std::uint64_t> any;
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(any(device)),
                  static_cast<unsigned long long>(any(device)));
    return text;
}

} // namespace bulwark::engine
