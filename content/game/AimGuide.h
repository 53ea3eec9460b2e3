#pragma once
// The aim as the player sees it: a soft glow and a row of dots marching outward along
// the aim line that the fortress keeps on the LineRenderer of the same object (which is
// left switched off: it only carries the two points), cut off at the field's edge.
// Nothing is drawn while the line has fewer than two points (outside aiming). The dots
// move in real time, so they march over a frozen field too. Draws without allocating.
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/render/RendererComponent.h"

namespace bulwark::engine {
class LineRenderer;
}

namespace bulwark::content {

class AimGuide : public engine::RendererComponent {
public:
    // settings
    engine::Vec2 fieldHalfSize{7.5f, 10.5f};  // the guide stops where it leaves this box
    float dotSpacing = 0.42f;                 // world units
    float dotRadius = 0.1f;                   // near the cannon; the far dots are smaller
    float marchSpeed = 0.9f;                  // world units per real second
    float glowWidth = 0.34f;
    engine::Color dotColor{1, 1, 1, 0.9f};
    engine::Color glowColor{1, 1, 1, 0.1f};

    // Where the guide ends for a line from `from` along unit `direction`: the first exit
    // from the field box (from itself when it starts outside).
    static engine::Vec2 EndInField(engine::Vec2 from, engine::Vec2 direction, engine::Vec2 halfSize);

    void Draw(engine::RenderBackend& backend, const engine::ScreenMapping& mapping) override;

private:
    engine::Ref<engine::LineRenderer> line_;
};

} // namespace bulwark::content
