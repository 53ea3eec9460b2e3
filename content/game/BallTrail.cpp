#include "content/game/BallTrail.h"

#include "engine/GameObject.h"
#include "engine/RenderBackend.h"

#include <cmath>

namespace bulwark::content {

using engine::Vec2;

void BallTrail::LateUpdate() {
    const engine::Vec3 p = transform().position();
    const Vec2 now(p.x, p.y);
    if (count_ > 0) {
        const Vec2 last = points_[static_cast<std::size_t>(head_)];
        if (now == last) return;  // frozen or resting: the tail keeps its shape
        if (std::hypot(now.x - last.x, now.y - last.y) > maxStep) count_ = 0;  // the new point alone
    }
    head_ = (head_ + 1) % kLength;
    points_[static_cast<std::size_t>(head_)] = now;
    if (count_ < kLength) ++count_;
}

void BallTrail::Draw(engine::RenderBackend& backend, const engine::ScreenMapping& mapping) {
    // Oldest first, so the newer discs lie on top. The newest sits under the ball itself.
    for (int age = count_ - 1; age >= 1; --age) {
        const int i = (head_ - age + kLength) % kLength;
        const float k = 1.0f - static_cast<float>(age) / kLength;  // 1 new .. 0 old
        engine::Color c = color;
        c.a *= k;
        const Vec2 at = points_[static_cast<std::size_t>(i)];
        backend.FillCircle(mapping.ToScreen({at, 0}), radius * (0.35f + 0.65f * k) * mapping.pixelsPerUnit, c);
    }
}

} // namespace bulwark::content
