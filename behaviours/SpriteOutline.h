#pragma once
// Outlines its object's sprite in `color` while enabled: it switches the renderer's
// outline property on when enabled and again every frame, and off when disabled.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace bulwark {

namespace engine {
class ShapeRenderer;
}

class SpriteOutline : public engine::Component {
public:
    engine::Color color{1, 1, 1, 1};

    void OnEnable() override;
    void Update() override { UpdateOutline(true); }
    void OnDisable() override { UpdateOutline(false); }

private:
    void UpdateOutline(bool outline);

    engine::Ref<engine::ShapeRenderer> spriteRenderer_;
};

} // namespace bulwark
