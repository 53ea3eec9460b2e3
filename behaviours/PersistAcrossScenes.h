#pragma once
// At start marks its object (its root, for a child) to survive the loading of other scenes.
#include "engine/Component.h"

namespace bulwark {

class PersistAcrossScenes : public engine::Component {
public:
    void Start() override;
};

} // namespace bulwark
