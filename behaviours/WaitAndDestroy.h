#pragma once
// Destroys its object timeToWait seconds of scaled time after start.
#include "engine/Component.h"

namespace bulwark {

class WaitAndDestroy : public engine::Component {
public:
    float timeToWait = 1;

    void Start() override;

private:
    engine::Routine WaitThenDestroy();
};

} // namespace bulwark
