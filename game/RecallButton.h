#pragma once
// Shows the recall button (its `button` object) only while a volley is under way, and
// calls the balls home when it is clicked (GameStateManager::RecallBalls).
#include "engine/Component.h"
#include "engine/Object.h"

namespace bulwark {

class RecallButton : public engine::Component {
public:
    engine::Ref<engine::GameObject> button;

    void Update() override;
};

} // namespace bulwark
