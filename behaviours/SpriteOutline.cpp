/*
 * OnEnable looks up the renderer, and UpdateOutline then writes the outline state and colour to
 * it.
 */
#include "behaviours/SpriteOutline.h"

#include "engine/render/ShapeRenderer.h"

namespace bulwark {

void SpriteOutline::OnEnable() {
    spriteRenderer_ = GetComponent<engine::ShapeRenderer>();
    UpdateOutline(true);
}

void SpriteOutline::UpdateOutline(bool outline) {
    engine::ShapeRenderer* renderer = spriteRenderer_.Get();
    if (!renderer) return;
    // Start from the renderer's current block, so its other properties survive the write back.
    engine::ShapeRenderer::PropertyBlock block;
    renderer->GetPropertyBlock(block);
    block.outline = outline ? 1.0f : 0.0f;
    block.outlineColor = color;
    renderer->SetPropertyBlock(block);
}

} // namespace bulwark
