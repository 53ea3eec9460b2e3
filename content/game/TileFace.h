#pragma once
// A block's face: the rounded tile in its strength colour (a ShapeRenderer, so the block
// recolours it as any shape), with a sheen across its top and a shade along its foot
// drawn in the same pass, and the white flash of a hit over it while `flash` is above 0
// (the hit animation drives it). One component per block keeps the full field cheap. The wall then reads as raised tiles rather than one flat sheet
// whatever the colour; both only lighten or darken the face, so the strength ramp keeps
// its order of lightness. The bands are drawn only while the face is upright (blocks
// never turn).
#include "engine/Math.h"
#include "engine/render/ShapeRenderer.h"

namespace bulwark::content {

class TileFace : public engine::ShapeRenderer {
public:
    engine::Color sheen{1, 1, 1, 0.3f};
    engine::Color shade{0, 0, 0, 0.28f};
    engine::Color flashColor{1, 1, 1, 1};
    float flash = 0;  // 0 none .. 1 flashColor as it is

    void Draw(engine::RenderBackend& backend, const engine::ScreenMapping& mapping) override;
};

} // namespace bulwark::content
