#pragma once
// Moves its object to the end of its parent's children every frame, so it is drawn on
// top of its siblings in a UI.
#include "engine/Component.h"
#include "engine/GameObject.h"

namespace bulwark {

class KeepAsLastTransformSibling : public engine::Component {
public:
    void Update() override { gameObject().SetAsLastSibling(); }
};

} // namespace bulwark
