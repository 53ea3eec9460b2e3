#include "services/RateAppRelatedButton.h"

#include "services/RateAppPanelManager.h"

namespace bulwark {

void RateAppRelatedButton::RateAppButtonClick() {
    if (auto* m = RateAppPanelManager::Instance.Get()) m->SetAppWasRatedTrue();
}
void RateAppRelatedButton::RateLaterButtonClick() {
    if (auto* m = RateAppPanelManager::Instance.Get()) m->ResetAppRateCounter();
}
void RateAppRelatedButton::RateNeverButtonClick() {
    if (auto* m = RateAppPanelManager::Instance.Get()) m->SetRateNever();
}
void RateAppRelatedButton::MovePanelOut() {
    if (auto* m = RateAppPanelManager::Instance.Get()) m->MovePanelOut();
}

} // namespace bulwark
