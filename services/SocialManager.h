#pragma once
// Sign-in to the game service and the player's wish to be signed in. A persistent
// singleton: the first copy survives scene loads, later copies destroy their object.
//
// At start it signs in by itself when the last sign-in succeeded ("AuthenticateUser"
// 1), and shows the first-start invitation once ("FirstSignIn"). Progress goes to
// infoText, the log and SignInStateChanged on the World's dispatcher (login buttons
// listen while enabled). While signed in it reports the
// running game's score to its board at every check the score manager announces, under
// the game's id, so one game leaves one entry (a resumed one too).
//
// The game service is World::services().gameService; without one every step that
// needs it is skipped (and a sign-in fails at once).
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Signal.h"

#include <string>

namespace bulwark {

namespace engine {
class GameService;
class UIText;
} // namespace engine

class SocialManager : public engine::Component {
public:
    static constexpr const char* kFirstSignInKey = "FirstSignIn";
    static constexpr const char* kAuthenticateKey = "AuthenticateUser";

    // settings (from the scene)
    engine::Ref<engine::UIText> infoText;
    engine::Ref<engine::GameObject> firstStartCanvas;
    engine::Ref<engine::GameObject> failedLoginCanvas;
    engine::Ref<engine::UIText> failedLoginText;  // says why, when the service knows

    void SignInNow();
    void SignOutNow();
    void SignInOrOutNow();
    void ShowFirstStartCanvas();

    bool IsSignedIn() const;
    bool IsSigningIn() const { return signingIn_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::GameService* Service() const;
    void SetInfo(const char* text);

    bool owner_ = false;
    bool signingIn_ = false;
    engine::ScopedConnection scores_;
};

// Announced on the World's dispatcher: after a successful sign-in (SignedIn), when a
// sign-in starts (SigningIn), after a failed sign-in and after a sign-out (SignedOut).
struct SignInStateChanged {
    using Owner = SocialManager;
    enum class State { SignedIn, SigningIn, SignedOut };
    State state;
};

} // namespace bulwark
