#pragma once
// Stacks the children of its rectangle top to bottom, centred, `spacing` apart, and
// makes the rectangle as tall as the stack (at least `minHeight`), so a scroll view's
// content grows as items arrive. Inactive children take no room. Runs in LateUpdate,
// after the frame's items were added; allocates nothing.
#include "engine/Component.h"

namespace bulwark::content {

class StackLayout : public engine::Component {
public:
    float spacing = 24;
    float padding = 24;  // above the first and below the last child
    float minHeight = 0;

    void LateUpdate() override;
};

} // namespace bulwark::content
