#pragma once
// A UI element that draws something in a colour: images, raw images, text. Its colour's
// alpha is its opacity (IAlphaTarget, so animations can fade it). A Button tints its
// target graphic through SetStateTint, which multiplies the colour when drawn and
// leaves `color` itself alone (other code may set the colour every frame).
#include "engine/anim/AlphaTarget.h"
#include "engine/ui/UIElement.h"

namespace bulwark::engine {

class Graphic : public UIElement, public IAlphaTarget {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;

    bool IsRaycastTarget() const override { return raycastTarget; }
    void SetAlpha(float alpha) override { color.a = alpha; }
    float GetAlpha() const override { return color.a; }

    void SetStateTint(Color tint) { stateTint_ = tint; }
    Color stateTint() const { return stateTint_; }
    // `color` times the state tint, with the group alpha applied.
    Color DrawColor(float groupAlpha) const;

private:
    Color stateTint_{1, 1, 1, 1};
};

} // namespace bulwark::engine
