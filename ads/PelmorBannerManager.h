#pragma once
// Shows (or hides) the banner when its scene starts. When the ad manager is not there
// yet it tries again every 5 s of scaled time until the banner has been requested;
// progress goes to debugText when one is set.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/services/PelmorAds.h"

namespace bulwark::engine {
class UIText;
}

namespace bulwark {

class PelmorBannerManager : public engine::Component {
public:
    static constexpr float kRetrySeconds = 5.0f;

    // settings
    bool showBanner = true;
    engine::PelmorAdPosition bannerPosition = engine::PelmorAdPosition::Bottom;
    engine::Ref<engine::UIText> debugText;

    // runtime
    bool hasShownBanner = false;

    void OnEnable() override;

private:
    engine::Routine RetryShowingBanner();
    void SetDebugText(const char* text);
    bool started_ = false;
};

} // namespace bulwark
