#pragma once
// At start gives every entry of objectsToDisable a wait of its own: after its `t`
// seconds of scaled time its object `o` is deactivated. The waits run on this object,
// side by side, so an entry that deactivates this object itself ends the ones whose
// time has not come.
#include "engine/Component.h"
#include "engine/Object.h"

#include <vector>

namespace bulwark {

struct ObjectsAndTime {
    engine::Ref<engine::GameObject> o;
    float t = 0;
};

class WaitAndDisableObjects : public engine::Component {
public:
    std::vector<ObjectsAndTime> objectsToDisable;

    void Start() override;

private:
    engine::Routine WaitAndDisable(ObjectsAndTime entry);
};

} // namespace bulwark
