#pragma once
// Button target: loads the active scene again from its beginning. Persistent objects
// keep their state.
#include "engine/Component.h"

namespace bulwark {

class RestartLevel : public engine::Component {
public:
    void RestartNow();
};

} // namespace bulwark
