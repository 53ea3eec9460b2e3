#pragma once
// Slides a field object toward its cell's world point. Each frame moves it by the share
// moveT (which grows by the scaled frame time) of the remaining way: an ease-out that
// stops updating once moveT reaches 1, one scaled second after SetMovePosition.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bulwark {

class ObjectOnField : public engine::Component {
public:
    engine::Vec3 targetPosition{0, 0, 0};  // the object's own position at creation
    float moveT = 0;

    void SetMovePosition(int x, int y);

    void Awake() override;
    void Update() override;
};

} // namespace bulwark
