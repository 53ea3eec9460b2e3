#pragma once
// Settings for a whole UI subtree: `alpha` multiplies the opacity of every graphic on
// this object and below (nested groups multiply); with `interactable` false buttons and
// input fields below ignore presses; with `blocksRaycasts` false nothing below is hit
// by the pointer (it neither counts as over the UI nor receives presses).
#include "engine/Component.h"
#include "engine/anim/AlphaTarget.h"

namespace bulwark::engine {

class CanvasGroup : public Component, public IAlphaTarget {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    void SetAlpha(float a) override { alpha = a; }
    float GetAlpha() const override { return alpha; }
    int AlphaPriority() const override { return 1; }
};

} // namespace bulwark::engine
