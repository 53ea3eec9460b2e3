#pragma once
// A short fading tail behind a flying ball: the ball's last few positions (one per
// frame, kept in a fixed ring) drawn as discs that shrink and fade toward the oldest.
// A step longer than maxStep in one frame (a ball placed anew, or a volley sped up past
// about 2.5 times) leaves no tail: discs that far apart read as extra balls, and at that
// speed the frame has more to draw already. Draws and records without allocating.
#include "engine/Math.h"
#include "engine/render/RendererComponent.h"

#include <array>

namespace bulwark::content {

class BallTrail : public engine::RendererComponent {
public:
    static constexpr int kLength = 7;

    // settings
    float radius = 0.16f;  // of the newest disc, world units
    engine::Color color{1, 1, 1, 0.4f};
    float maxStep = 0.5f;  // world units between two frames (at normal speed a ball moves 0.2)

    int recorded() const { return count_; }

    void LateUpdate() override;
    void Draw(engine::RenderBackend& backend, const engine::ScreenMapping& mapping) override;

private:
    std::array<engine::Vec2, kLength> points_{};
    int head_ = 0;   // where the newest point is
    int count_ = 0;  // points recorded, up to kLength
};

} // namespace bulwark::content
