#pragma once
// At start sets the frame rate the app paces itself to (0 or less: the display's refresh).
#include "engine/Component.h"
#include "engine/Time.h"

#include <cstdint>

namespace bulwark {

class SetTargetFPS : public engine::Component {
public:
    std::int32_t frameRate = 30;

    void Start() override;
};

} // namespace bulwark
