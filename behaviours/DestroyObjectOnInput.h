#pragma once
// Destroys its object in the first frame in which any key or button (a touch counts:
// it is the primary pointer) is held down.
#include "engine/Component.h"

namespace bulwark {

class DestroyObjectOnInput : public engine::Component {
public:
    void Update() override;
};

} // namespace bulwark
