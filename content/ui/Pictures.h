#pragma once
// Small white-on-transparent pictures for buttons, drawn once from shapes in unit
// coordinates (x right, y down, 0..1) with 4 x 4 samples per pixel; a UIImage tints them.
#include <functional>
#include <memory>

namespace bulwark::engine {
class Image;
}

namespace bulwark::content::pictures {

inline constexpr int kPictureSize = 128;

std::shared_ptr<const engine::Image> Draw(const std::function<bool(float x, float y)>& inside);
// Distance from (px, py) to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by);
// A slash over a picture, with a clear gap on both sides so it reads at small sizes.
bool Slashed(bool picture, float x, float y);

std::shared_ptr<const engine::Image> Gear();
// A block with motion lines; slashed when off.
std::shared_ptr<const engine::Image> Shake(bool on);

} // namespace bulwark::content::pictures
