#pragma once
// The sign-in/sign-out toggle. Its button image follows the sign-in state: white when
// signed in, yellow while a sign-in is under way, red when signed out or failed. It
// hears SignInStateChanged from every enable to the next disable, so a button that
// was switched off and on again still follows; on enable it shows the state as it is.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Signal.h"

namespace bulwark {

namespace engine {
class Button;
class UIImage;
} // namespace engine

class SocialLoginButton : public engine::Component {
public:
    static constexpr engine::Color kSignedIn{1, 1, 1, 1};
    static constexpr engine::Color kWaiting{1, 0.92156863f, 0.015686275f, 1};
    static constexpr engine::Color kSignedOut{1, 0, 0, 1};

    engine::Ref<engine::Button> myButton;

    void SignInOrOutOnSocialManager();

    void OnEnable() override;
    void OnDisable() override;

private:
    void SetLoggedInState() { SetColor(kSignedIn); }
    void SetWaitingState() { SetColor(kWaiting); }
    void SetLoggedOutState() { SetColor(kSignedOut); }
    void SetColor(engine::Color color);

    engine::ScopedConnection signIn_;
};

} // namespace bulwark
