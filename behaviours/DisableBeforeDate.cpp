/*
 * Deactivates the object if the clock is still before the date's midnight; at midnight exactly, it
 * stays as it is.
 */
#include "behaviours/DisableBeforeDate.h"

#include "engine/World.h"

namespace bulwark {

void DisableBeforeDate::Start() {
    const auto date = LocalMidnightOrLog("DisableBeforeDate on " + gameObject().name(), year, month, day);
    if (!date) return;
    enableOnDate = *date;
    if (LocalNow(*world().services().clock) < enableOnDate) gameObject().SetActive(false);
}

} // namespace bulwark
