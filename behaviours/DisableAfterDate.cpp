/*
 * Compares the clock once with a local midnight built from three fields; an invalid date leaves
 * the object as it is.
 */
#include "behaviours/DisableAfterDate.h"

#include "engine/World.h"

namespace bulwark {

void DisableAfterDate::Start() {
    const auto date = LocalMidnightOrLog("DisableAfterDate on " + gameObject().name(), year, month, day);
    if (!date) return;
    disableOnDate = *date;
    if (LocalNow(*world().services().clock) >= disableOnDate) gameObject().SetActive(false);
}

} // namespace bulwark
