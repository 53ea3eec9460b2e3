#pragma once
// Contrast as the web's accessibility guidelines measure it, on colours given in sRGB.
#include "engine/Math.h"

#include <algorithm>
#include <cmath>

namespace bulwark::test {

// Relative luminance.
inline float Luminance(engine::Color c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

// From 1 (the same) to 21 (black on white); 4.5 is the least for body text.
inline float ContrastRatio(engine::Color a, engine::Color b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// `top` drawn over the opaque `under`, as the renderer blends it.
inline engine::Color Over(engine::Color top, engine::Color under) {
    const auto mix = [&](float t, float u) { return u + (t - u) * top.a; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 1};
}

} // namespace bulwark::test
