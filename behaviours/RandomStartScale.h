#pragma once
// At start gives its object a local scale drawn per axis, independently, between
// minScale and maxScale (so in general not uniform).
#include "engine/Component.h"
#include "engine/Math.h"

namespace bulwark {

class RandomStartScale : public engine::Component {
public:
    engine::Vec3 minScale{1, 1, 1}, maxScale{1, 1, 1};

    void Start() override;
};

} // namespace bulwark
