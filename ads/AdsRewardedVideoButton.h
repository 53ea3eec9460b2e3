#pragma once
// A button that plays a rewarded video: interactable exactly while either network has
// one ready; a press tries Brenvo first, then Pelmor, whatever the manager prefers, and
// hands the manager this button's own lists (through Pelmor only the completed list
// can run). The lists belong to the button: a video that ends after the button is gone
// runs none of them.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Signal.h"

#include <memory>

namespace bulwark::engine {
class Button;
}

namespace bulwark {

class AdsManager;

class AdsRewardedVideoButton : public engine::Component {
public:
    using Events = std::shared_ptr<engine::Signal<AdsManager>>;  // AdsManager::Events

    engine::Ref<engine::Button> myButton;
    Events videoCompletedEvents = std::make_shared<engine::Signal<AdsManager>>();
    Events videoSkippedEvents = std::make_shared<engine::Signal<AdsManager>>();
    Events videoFailedEvents = std::make_shared<engine::Signal<AdsManager>>();

    void SetNewVideoRewardEvent(Events otherEvents) { videoCompletedEvents = std::move(otherEvents); }

    void OnEnable() override;
    void Update() override;

private:
    void PlayVideo();
    bool started_ = false;
};

} // namespace bulwark
