#pragma once
// Shows an update notice once: initialWaitingTime scaled seconds after its scene
// starts, it opens the AnimationManager on its own object and stores 1 under
// playerPrefUpdateString, unless that key already holds a value other than 0. Leaving
// the scene during the wait drops it: the notice comes at the next start. Each notice
// may bring a key of its own, so a new notice shows once even when an older key is set.
// Without an AnimationManager nothing opens and the key is left alone (warned). While
// waitWhileActive is active (a panel the player answers first) the notice waits on.
#include "engine/Component.h"
#include "engine/Object.h"

#include <string>

namespace bulwark {

class UpdateInfoPanel : public engine::Component {
public:
    float initialWaitingTime = 5;  // scaled seconds
    std::string playerPrefUpdateString = "Update_Topic";
    engine::Ref<engine::GameObject> waitWhileActive;

    void Start() override;

private:
    engine::Routine WaitAndShowPanel();
};

} // namespace bulwark
