/*
 * Pushes the next-ad date through the ad manager and reports the date that results.
 */
#include "ads/RemoveAdsScript.h"

#include "ads/AdsManager.h"
#include "ads/SerialDate.h"
#include "engine/World.h"
#include "engine/ui/UIText.h"

namespace bulwark {

void RemoveAdsScript::RemoveAdsForHours(std::int32_t hours) {
    AdsManager* ads = world().Instance<AdsManager>();
    if (!ads) return;
    ads->RemoveAdsForHours(static_cast<double>(hours));
    // The saved date is shown, not now plus hours, because a later date already stored stays in
    // force.
    if (auto* text = confirmation.Get())
        text->SetText(ConfirmationText(ads->GetSavedNextAdDate(), SerialDate::LocalNow(*world().services().clock)));
}

std::string RemoveAdsScript::ConfirmationText(std::int64_t until, std::int64_t now) {
    const std::string when = SerialDate::GeneralText(until);  // "YYYY-MM-DD hh:mm:ss"
    // Equal whole-day counts mean the same local date; "2026-12-24 14:05:00" is then cut to
    // "14:05", otherwise to "2026-12-24 14:05".
    const bool today = until / SerialDate::kTicksPerDay == now / SerialDate::kTicksPerDay;
    return "No ads until " + (today ? when.substr(11, 5) : when.substr(0, 16));
}

} // namespace bulwark
