#pragma once
// At start moves its object, in its own axes and from where it stands, by a
// displacement drawn per axis between minTranslation and maxTranslation.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bulwark {

class RandomStartTranslation : public engine::Component {
public:
    engine::Vec3 minTranslation{0, 0, 0}, maxTranslation{0, 0, 0};

    void Start() override;
};

} // namespace bulwark
