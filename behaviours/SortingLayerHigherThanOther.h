#pragma once
// At start puts its object's sprite on otherRenderer's sorting layer, one order above
// it, so it is drawn just above that one.
#include "engine/Component.h"
#include "engine/Object.h"

namespace bulwark {

namespace engine {
class ShapeRenderer;
}

class SortingLayerHigherThanOther : public engine::Component {
public:
    engine::Ref<engine::ShapeRenderer> otherRenderer;

    void Start() override;
};

} // namespace bulwark
