/*
 * Drives a panel's Animator through its open flag and named states. Open and close calls end in
 * SetOpen, and each timed call starts a routine that waits and then makes the same call as its
 * immediate form. Anim is the one gate to the Animator, so a missing one is handled there, at the
 * moment of use rather than when the wait begins.
 */
#include "scenes/AnimationManager.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/anim/Animator.h"

namespace bulwark {

using engine::Animator;
using engine::Log;
using engine::WaitForSeconds;

void AnimationManager::Awake() {
    _anim = GetComponent<Animator>();
    if (!isOpenOnStart) {
        ClosePanel();
        return;
    }
    // Both waits count from creation: with 2 and 5 the panel opens at 2 seconds and closes at 5,
    // while with 5 and 2 it ends up open.
    StartRoutine(WaitAndOpenPanel(waitingTimeOnStart));
    if (closeAfterStart) StartRoutine(WaitAndClosePanel(waitingTimeToClose));
}

Animator* AnimationManager::Anim() {
    // The Animator may be added after this component on a live object: look again.
    if (!_anim) _anim = GetComponent<Animator>();
    Animator* anim = _anim.Get();
    // An Animator without a controller counts as none, so callers need only test for nullptr.
    if (anim && anim->controller()) return anim;
    if (!warnedNoAnimator_)
        Log::Warning("AnimationManager on '" + gameObject().name() +
                     "': no animation state machine; the panel is left as it is");
    warnedNoAnimator_ = true;
    return nullptr;
}

void AnimationManager::SetOpen(bool open) {
    Animator* anim = Anim();
    if (!anim) return;
    if (!anim->HasParameter(kIsOpen)) {
        if (!warnedNoIsOpen_)
            Log::Warning("AnimationManager on '" + gameObject().name() +
                         "': the state machine has no \"isOpen\" parameter; the panel is left as it is");
        warnedNoIsOpen_ = true;
        return;
    }
    anim->SetBool(kIsOpen, open);
}

void AnimationManager::OpenPanel() { SetOpen(true); }

void AnimationManager::ClosePanel() { SetOpen(false); }

void AnimationManager::OpenPanelAfterTime(float t) { StartRoutine(WaitAndOpenPanel(t)); }

void AnimationManager::ClosePanelAfterTime(float t) { StartRoutine(WaitAndClosePanel(t)); }

void AnimationManager::WaitAndOpen(float waitingTime) { StartRoutine(WaitAndOpenEnum(waitingTime)); }

void AnimationManager::SetAnimation(const std::string& stateName) {
    if (Animator* anim = Anim()) anim->Play(stateName);
}

void AnimationManager::WaitAndSetAnimation(const std::string& stateName) {
    StartRoutine(WaitAndSetAnimationEnum(stateName, waitingTimeBeforeAnimation));
}

engine::Routine AnimationManager::WaitAndOpenPanel(float t) {
    co_await WaitForSeconds{t};
    OpenPanel();
}

engine::Routine AnimationManager::WaitAndClosePanel(float t) {
    co_await WaitForSeconds{t};
    ClosePanel();
}

engine::Routine AnimationManager::WaitAndOpenEnum(float waitingTime) {
    co_await WaitForSeconds{waitingTime};
    OpenPanel();
}

// The name is taken by value, since the caller's string may be gone when the wait ends.
engine::Routine AnimationManager::WaitAndSetAnimationEnum(std::string stateName, float waitingTime) {
    co_await WaitForSeconds{waitingTime};
    SetAnimation(stateName);
}

} // namespace bulwark
