/*
 * Draws the label with one backend text call, after scaling its size to pixels and mapping its
 * anchor to the screen.
 */
#include "engine/render/TextLabel.h"

#include "engine/GameObject.h"

#include <cmath>

namespace bulwark::engine {

void TextLabel::SetText(std::string_view text) { text_.assign(text); }

void TextLabel::Draw(RenderBackend& backend, const ScreenMapping& mapping) {
    if (text_.empty() || color.a <= 0) return;
    const Transform& t = transform();
    const float pixelHeight = size * std::fabs(t.lossyScale().y) * mapping.pixelsPerUnit;
    // The negated test also rejects NaN. Size 0.5 at scale 1 needs 2 pixels per unit to be drawn.
    if (!(pixelHeight >= 1.0f) || !std::isfinite(pixelHeight)) return;
    const Vec2 anchor = mapping.ToScreen(t.TransformPoint({offset.x, offset.y, 0}));
    backend.DrawText(text_, anchor, pixelHeight, color, alignment, verticalAlignment, bold);
}

} // namespace bulwark::engine
