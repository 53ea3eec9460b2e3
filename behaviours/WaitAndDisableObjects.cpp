/*
 * Start launches one routine per entry, which looks its object up only after the wait and skips a
 * reference that yields none.
 */
#include "behaviours/WaitAndDisableObjects.h"

#include "engine/GameObject.h"

namespace bulwark {

void WaitAndDisableObjects::Start() {
    for (const ObjectsAndTime& entry : objectsToDisable) StartRoutine(WaitAndDisable(entry));
}

// Taken by value, so the suspended routine holds its own copy and not a reference into the vector.
engine::Routine WaitAndDisableObjects::WaitAndDisable(ObjectsAndTime entry) {
    co_await engine::WaitForSeconds{entry.t};
    if (engine::GameObject* object = entry.o.Get()) object->SetActive(false);
}

} // namespace bulwark
