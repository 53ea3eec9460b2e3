#pragma once
// Opens and closes a panel through the boolean "isOpen" of the Animator on its own
// object, at once or after a wait in scaled time (frozen at time scale 0), and switches
// that Animator to named states.
//
// At creation: closes the panel, or (isOpenOnStart) opens it waitingTimeOnStart
// seconds later and, with closeAfterStart, also closes it waitingTimeToClose seconds
// after creation; both waits run side by side. Timed routines are independent: none
// cancels another, and all end when the object is deactivated or destroyed.
//
// Without an Animator (or one without a controller), or without an "isOpen" parameter,
// every call does nothing and one warning is logged; an unknown state in SetAnimation
// does nothing and the Animator logs one warning per name.
#include "engine/Component.h"
#include "engine/Object.h"

#include <string>
#include <string_view>

namespace bulwark::engine {
class Animator;
}

namespace bulwark {

class AnimationManager : public engine::Component {
public:
    static constexpr std::string_view kIsOpen = "isOpen";

    // Settings.
    bool isOpenOnStart = false;
    float waitingTimeOnStart = 0;  // scaled seconds
    bool closeAfterStart = false;
    float waitingTimeToClose = 0;  // scaled seconds, counted from creation

    void OpenPanel();
    void ClosePanel();
    void OpenPanelAfterTime(float t);
    void ClosePanelAfterTime(float t);
    void WaitAndOpen(float waitingTime);
    void SetWaitingTimeBeforeAnimation(float t) { waitingTimeBeforeAnimation = t; }
    void SetAnimation(const std::string& stateName);
    void WaitAndSetAnimation(const std::string& stateName);

    void Awake() override;

private:
    engine::Routine WaitAndOpenPanel(float t);
    engine::Routine WaitAndClosePanel(float t);
    engine::Routine WaitAndOpenEnum(float waitingTime);
    engine::Routine WaitAndSetAnimationEnum(std::string stateName, float waitingTime);
    // The Animator with a controller, or nullptr (warned once).
    engine::Animator* Anim();
    void SetOpen(bool open);

    engine::Ref<engine::Animator> _anim;
    float waitingTimeBeforeAnimation = 0;
    bool warnedNoAnimator_ = false;
    bool warnedNoIsOpen_ = false;
};

} // namespace bulwark
