/*
 * Copies layer and order once, so later changes to the other renderer are not followed; if either
 * renderer is missing, nothing changes.
 */
#include "behaviours/SortingLayerHigherThanOther.h"

#include "engine/render/ShapeRenderer.h"

namespace bulwark {

void SortingLayerHigherThanOther::Start() {
    auto* own = GetComponent<engine::ShapeRenderer>();
    const engine::ShapeRenderer* other = otherRenderer.Get();
    if (!own || !other) return;
    own->sortingLayer = other->sortingLayer;
    own->orderInLayer = other->orderInLayer + 1;
}

} // namespace bulwark
