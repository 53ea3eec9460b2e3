#pragma once
// Turns its object about the world z axis every frame so that its x axis points at
// lookAtObject, plus angleOffset degrees.
#include "engine/Component.h"
#include "engine/Object.h"

namespace bulwark {

class LookAtObject2D : public engine::Component {
public:
    engine::Ref<engine::GameObject> lookAtObject;
    float angleOffset = 0;

    void Update() override;
};

} // namespace bulwark
