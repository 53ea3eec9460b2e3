/*
 * Draws a glowing line and a row of moving dots from the two points of a LineRenderer. Draw takes
 * a start and a unit direction from them, has EndInField cut the line at the box, and lets the
 * shorter of the two lengths limit both glow and dots. The dots' places are worked out afresh from
 * the clock on each draw.
 */
#include "content/game/AimGuide.h"

#include "engine/GameObject.h"
#include "engine/RenderBackend.h"
#include "engine/Time.h"
#include "engine/render/LineRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bulwark::content {

using engine::Vec2;

// From (0, 0) along (0.6, 0.8) in a 7.5 by 10.5 half box, the walls lie 12.5 and 13.125 away; the
// nearer gives (7.5, 10).
Vec2 AimGuide::EndInField(Vec2 from, Vec2 direction, Vec2 halfSize) {
    if (std::abs(from.x) > halfSize.x || std::abs(from.y) > halfSize.y) return from;
    float t = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 2; ++axis) {
        const float d = direction[axis];
        // A line parallel to an axis never meets its walls, and dividing would give infinity or
        // NaN.
        if (d == 0) continue;
        const float wall = d > 0 ? halfSize[axis] : -halfSize[axis];
        t = std::min(t, (wall - from[axis]) / d);
    }
    return std::isfinite(t) ? from + direction * t : from;
}

void AimGuide::Draw(engine::RenderBackend& backend, const engine::ScreenMapping& mapping) {
    if (!line_) line_ = engine::Ref<engine::LineRenderer>(GetComponent<engine::LineRenderer>());
    const engine::LineRenderer* line = line_.Get();
    if (!line || line->positionCount() < 2) return;
    const engine::Vec3 a = line->GetPosition(0), b = line->GetPosition(1);
    const Vec2 from(a.x, a.y);
    const Vec2 along = Vec2(b.x, b.y) - from;
    const float length = std::hypot(along.x, along.y);
    if (!(length > 1e-4f) || !(dotSpacing > 0)) return;
    const Vec2 direction = along / length;
    const Vec2 to = EndInField(from, direction, fieldHalfSize);
    const float reach = std::min(length, std::hypot(to.x - from.x, to.y - from.y));
    if (!(reach > 0)) return;

    const float ppu = mapping.pixelsPerUnit;
    const Vec2 ends[2] = {mapping.ToScreen({from, 0}), mapping.ToScreen({from + direction * reach, 0})};
    backend.DrawPolyline(ends, 2, glowWidth * ppu, glowColor);

    // After one real second 0.9 mod 0.42 leaves 0.06, so dots stand at 0.27, 0.69 and so on.
    const float phase = static_cast<float>(std::fmod(time().unscaledTimeExact() * marchSpeed, dotSpacing));
    for (float d = phase + dotSpacing * 0.5f; d < reach; d += dotSpacing) {
        const float k = d / reach;  // 0 at the cannon, 1 at the field's edge
        engine::Color c = dotColor;
        c.a *= 1.0f - 0.7f * k;
        backend.FillCircle(mapping.ToScreen({from + direction * d, 0}), dotRadius * (1.0f - 0.45f * k) * ppu, c);
    }
}

} // namespace bulwark::content
