#pragma once
// Deactivates its object at start.
#include "engine/Component.h"
#include "engine/GameObject.h"

namespace bulwark {

class DisableOnStart : public engine::Component {
public:
    void Start() override { gameObject().SetActive(false); }
};

} // namespace bulwark
