/*
 * Counts the active children that have a rectangle, then places those same children in order,
 * writing a position only when it differs.
 */
#include "content/ui/RowLayout.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace bulwark::content {

void RowLayout::LateUpdate() {
    int shown = 0;
    for (const engine::GameObject* child : gameObject().children())
        shown += child->activeSelf() && child->GetComponent<engine::RectTransform>();
    // Half the row's span left of centre: three children 190 apart start at -190, two at -95.
    float x = -spacing * static_cast<float>(shown - 1) / 2;
    for (engine::GameObject* child : gameObject().children()) {
        auto* rect = child->GetComponent<engine::RectTransform>();
        if (!child->activeSelf() || !rect) continue;
        if (rect->anchoredPosition().x != x || rect->anchoredPosition().y != 0) rect->SetAnchoredPosition({x, 0});
        x += spacing;
    }
}

} // namespace bulwark::content
