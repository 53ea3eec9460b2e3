/*
 * Turns shape tests into white images whose alpha is the share of each pixel the shape covers.
 * Draw asks an `inside` function about points in unit coordinates, and Gear and Shake supply those
 * functions. Each finished image sits in a function-local static, so later calls share it without
 * drawing again.
 */
#include "content/ui/Pictures.h"

#include "engine/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace bulwark::content::pictures {

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    // t is the place of the nearest point along the segment, clamped to its ends. The two ends
    // must differ, since the division is by the squared length.
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

std::shared_ptr<const engine::Image> Draw(const std::function<bool(float, float)>& inside) {
    auto image = std::make_shared<engine::Image>(kPictureSize, kPictureSize);
    for (int y = 0; y < kPictureSize; ++y) {
        for (int x = 0; x < kPictureSize; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside((static_cast<float>(x) + (sx + 0.5f) / 4) / kPictureSize,
                                   (static_cast<float>(y) + (sy + 0.5f) / 4) / kPictureSize);
            // Sixteen samples give 17 alpha steps: 8 hits become 127, all 16 become 255.
            image->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(hits * 255 / 16)});
        }
    }
    return image;
}

bool Slashed(bool picture, float x, float y) {
    const float d = SegmentDistance(x, y, 0.14f, 0.14f, 0.86f, 0.86f);
    // Between 0.035 and 0.075 from the line neither test holds, so that band is cleared even where
    // the picture is set.
    return d <= 0.035f || (picture && d > 0.075f);
}

std::shared_ptr<const engine::Image> Gear() {
    static const auto kGear = Draw([](float x, float y) {
        const float dx = x - 0.5f, dy = y - 0.5f;
        const float r = std::hypot(dx, dy);
        if (r < 0.13f) return false;  // the hole
        if (r <= 0.29f) return true;
        // Eight teeth: the rim reaches out where the angle is near a tooth's centre.
        const float a = std::atan2(dy, dx) * 8.0f / (2.0f * std::numbers::pi_v<float>);
        // The angle is counted in tooth pitches of 45 degrees. At 22.5 degrees a is 0.5, half a
        // pitch from the nearest tooth, so the point falls in a gap.
        const float fromTooth = std::fabs(a - std::round(a));
        return r <= 0.40f && fromTooth < 0.22f;
    });
    return kGear;
}

namespace {
bool ShakenBlock(float x, float y) {
    if (std::fabs(x - 0.5f) <= 0.2f && std::fabs(y - 0.5f) <= 0.2f) return true;
    // Two short motion lines on each side.
    for (float ly : {0.4f, 0.6f}) {
        if (SegmentDistance(x, y, 0.08f, ly, 0.2f, ly) <= 0.025f) return true;
        if (SegmentDistance(x, y, 0.8f, ly, 0.92f, ly) <= 0.025f) return true;
    }
    return false;
}
} // namespace

std::shared_ptr<const engine::Image> Shake(bool on) {
    // The first call draws both states, whichever one it asks for.
    static const auto kOn = Draw(ShakenBlock);
    static const auto kOff = Draw([](float x, float y) { return Slashed(ShakenBlock(x, y), x, y); });
    return on ? kOn : kOff;
}

} // namespace bulwark::content::pictures
