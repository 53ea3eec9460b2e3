/*
 * Colours a button image by sign-in state and passes presses on to SocialManager. The colour comes
 * from two sources: SignInStateChanged while enabled, and the manager's own answers at the moment
 * of enabling.
 */
#include "services/SocialLoginButton.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIImage.h"
#include "services/SocialManager.h"

namespace bulwark {

void SocialLoginButton::OnEnable() {
    if (!myButton) myButton = GetComponent<engine::Button>();
    signIn_ = world().events().Connect<SignInStateChanged>([this](const SignInStateChanged& e) {
        using State = SignInStateChanged::State;
        switch (e.state) {
        case State::SignedIn: SetLoggedInState(); break;
        case State::SigningIn: SetWaitingState(); break;
        case State::SignedOut: SetLoggedOutState(); break;
        }
    });
    // The event tells of changes and not of the state as it stands, so the manager is asked once
    // here. Without a manager the image keeps its colour.
    if (const SocialManager* manager = world().Instance<SocialManager>()) {
        if (manager->IsSignedIn()) SetLoggedInState();
        else if (manager->IsSigningIn()) SetWaitingState();
        else SetLoggedOutState();
    }
}

void SocialLoginButton::OnDisable() { signIn_.Disconnect(); }

void SocialLoginButton::SignInOrOutOnSocialManager() {
    if (SocialManager* manager = world().Instance<SocialManager>()) manager->SignInOrOutNow();
}

void SocialLoginButton::SetColor(engine::Color color) {
    if (auto* image = GetComponent<engine::UIImage>()) image->color = color;
}

} // namespace bulwark
