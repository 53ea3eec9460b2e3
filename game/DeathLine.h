#pragma once
// A trigger zone (2D or 3D) that destroys whatever body enters it. It does not touch the
// game state: a ball removed here starts no all-balls-gone check, and GameStateManager's
// watchdog ends the volley once no ball is left.
#include "engine/Component.h"

namespace bulwark {

class DeathLine : public engine::Component {
public:
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerEnter3D(engine::Collider3D& other) override;

private:
    void DestroyEntered(engine::GameObject& target);
};

} // namespace bulwark
