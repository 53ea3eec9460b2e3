#pragma once
// At start puts its object's renderer on the sorting layer named sortingLayerName, at
// sortingOrder within it. An unknown layer name is logged and means "Default".
#include "engine/Component.h"

#include <cstdint>
#include <string>

namespace bulwark {

class SetMeshRendererSortingLayer : public engine::Component {
public:
    std::string sortingLayerName;
    std::int32_t sortingOrder = 0;

    void Start() override;
};

} // namespace bulwark
