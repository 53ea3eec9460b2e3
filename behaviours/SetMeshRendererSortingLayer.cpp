/*
 * Writes both sorting values to the renderer once in Start, so changing the fields later has no
 * effect; without a renderer it does nothing.
 */
#include "behaviours/SetMeshRendererSortingLayer.h"

#include "engine/render/RendererComponent.h"

namespace bulwark {

void SetMeshRendererSortingLayer::Start() {
    auto* renderer = GetComponent<engine::RendererComponent>();
    if (!renderer) return;
    renderer->SetSortingLayerName(sortingLayerName);
    renderer->orderInLayer = sortingOrder;
}

} // namespace bulwark
