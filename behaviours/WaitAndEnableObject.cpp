/*
 * One routine waits on the chosen clock, then looks up each object and activates it, skipping
 * references that yield none.
 */
#include "behaviours/WaitAndEnableObject.h"

#include "engine/GameObject.h"

namespace bulwark {

void WaitAndEnableObject::Start() { StartRoutine(WaitAndEnable()); }

engine::Routine WaitAndEnableObject::WaitAndEnable() {
    if (useRealtime) co_await engine::WaitForSecondsRealtime{waitingTime};
    else co_await engine::WaitForSeconds{waitingTime};
    for (const auto& o : objectsToEnable)
        if (engine::GameObject* object = o.Get()) object->SetActive(true);
}

} // namespace bulwark
