#pragma once
// At start turns its object to a whole number of degrees about z, 0-359, each equally
// likely; the x and y angles become 0.
#include "engine/Component.h"

namespace bulwark {

class RandomStartRotation : public engine::Component {
public:
    void Start() override;
};

} // namespace bulwark
