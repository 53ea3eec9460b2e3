/*
 * Turns the prompt's clicks into stored answers through the manager; the answer handlers leave the
 * panel where it is, and only MovePanelOut slides it away.
 */
#include "services/RateAppRelatedButton.h"

#include "engine/World.h"
#include "services/RateAppPanelManager.h"

namespace bulwark {

void RateAppRelatedButton::RateAppButtonClick() {
    if (auto* m = world().Instance<RateAppPanelManager>()) m->SetAppWasRatedTrue();
}
// Restarts the count at 0 and makes showLaterCount the threshold.
void RateAppRelatedButton::RateLaterButtonClick() {
    if (auto* m = world().Instance<RateAppPanelManager>()) m->ResetAppRateCounter();
}
void RateAppRelatedButton::RateNeverButtonClick() {
    if (auto* m = world().Instance<RateAppPanelManager>()) m->SetRateNever();
}
void RateAppRelatedButton::MovePanelOut() {
    if (auto* m = world().Instance<RateAppPanelManager>()) m->MovePanelOut();
}

} // namespace bulwark
