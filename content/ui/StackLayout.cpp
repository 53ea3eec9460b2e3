/*
 * Walks the active children downwards with a running y, then derives the rectangle's own height
 * from where it ended.
 */
#include "content/ui/StackLayout.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace bulwark::content {

void StackLayout::LateUpdate() {
    auto* self = gameObject().GetComponent<engine::RectTransform>();
    if (!self) return;
    float y = -padding;
    for (engine::GameObject* child : gameObject().children()) {
        if (!child->activeSelf()) continue;
        auto* rect = child->GetComponent<engine::RectTransform>();
        if (!rect) continue;
        const float h = rect->sizeDelta().y;
        // With anchor and pivot at the top centre, y is the child's top edge measured from the
        // parent's top.
        rect->SetAnchors({0.5f, 1}, {0.5f, 1});
        rect->SetPivot({0.5f, 1});
        rect->SetAnchoredPosition({0, y});
        y -= h + spacing;
    }
    // The loop leaves one spacing too many. Two children 100 high with the defaults end at y =
    // -272, giving 272 - 24 + 24 = 272.
    const float height = std::max(minHeight, -y - spacing + padding);
    const engine::Vec2 size = self->sizeDelta();
    if (size.y != height) self->SetSizeDelta({size.x, height});
}

} // namespace bulwark::content
