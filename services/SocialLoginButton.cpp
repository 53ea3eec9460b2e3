#include "services/SocialLoginButton.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIImage.h"
#include "services/SocialManager.h"

namespace bulwark {

void SocialLoginButton::OnEnable() {
    if (!myButton) myButton = GetComponent<engine::Button>();
    loggedIn_ = SocialManager::myLoginDelegate.Connect([this] { SetLoggedInState(); });
    waiting_ = SocialManager::myLoginWaitingDelegate.Connect([this] { SetWaitingState(); });
    loggedOut_ = SocialManager::myLogoutDelegate.Connect([this] { SetLoggedOutState(); });
    if (const SocialManager* manager = world().Instance<SocialManager>()) {
        if (manager->IsSignedIn()) SetLoggedInState();
        else if (manager->IsSigningIn()) SetWaitingState();
        else SetLoggedOutState();
    }
}

void SocialLoginButton::OnDisable() {
    loggedIn_.Disconnect();
    waiting_.Disconnect();
    loggedOut_.Disconnect();
}

void SocialLoginButton::SignInOrOutOnSocialManager() {
    if (SocialManager* manager = world().Instance<SocialManager>()) manager->SignInOrOutNow();
}

void SocialLoginButton::SetColor(engine::Color color) {
    if (auto* image = GetComponent<engine::UIImage>()) image->color = color;
}

} // namespace bulwark
