/*
 * Carries a sign-in from request to answer and keeps its outcome in the preferences for the next
 * launch. SignInNow announces SigningIn, hands the service a callback and returns; the callback
 * announces the result and updates the labels. Awake decides whether this copy is the owner, and
 * OnEnable relies on that, so a copy that lost the claim forwards no scores.
 */
#include "services/SocialManager.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/services/GameService.h"
#include "engine/ui/UIText.h"
#include "game/ScoreManager.h"

namespace bulwark {

using engine::Log;

engine::GameService* SocialManager::Service() const { return world().services().gameService.get(); }

bool SocialManager::IsSignedIn() const {
    const engine::GameService* service = Service();
    return service && service->IsSignedIn();
}

void SocialManager::SetInfo(const char* text) {
    if (auto* label = infoText.Get()) label->SetText(text);
}

void SocialManager::Awake() {
    // A later copy stops here with owner_ still false, so it neither signs in nor shows the
    // invitation.
    if (!world().ClaimPersistent(*this)) return;
    owner_ = true;
    // Every World of a --jobs run has its own: said once for the run.
    Log::RunNotice(engine::LogLevel::Info, "SocialManager: this manager is now the instance");
    if (auto* label = infoText.Get()) label->SetEnabled(false);
    if (world().prefs().GetInt(kAuthenticateKey, 0) == 1 || world().config().signInAtStart) SignInNow();
    // SignInNow stores 0 under this key, so an automatic sign-in above also keeps the invitation
    // from appearing.
    if (world().prefs().GetInt(kFirstSignInKey, 1) == 1) ShowFirstStartCanvas();
}

void SocialManager::OnEnable() {
    if (!owner_) return;
    scores_ = world().events().Connect<ScoreForLeaderboard>([this](const ScoreForLeaderboard& e) {
        // Checked anew for each score: one that arrives while signed out is dropped, not queued.
        if (engine::GameService* service = Service(); service && service->IsSignedIn())
            service->ReportScore(e.score, e.board, e.game);
    });
}

void SocialManager::OnDisable() { scores_.Disconnect(); }

void SocialManager::SignInNow() {
    world().prefs().SetInt(kFirstSignInKey, 0);
    engine::GameService* service = Service();
    if (service && service->IsSignedIn()) return;
    using State = SignInStateChanged::State;
    world().events().Emit<SignInStateChanged>({}, {State::SigningIn});
    SetInfo("Connecting...");
    if (service) service->Activate(true);
    Log::Info("logging in");
    signingIn_ = true;
    // The service answers from its World's pump, so the World is there even when this
    // manager is not.
    auto done = [self = engine::Ref<SocialManager>(this), &world = world()](bool success) {
        Log::Info(std::string("logged in: ") + (success ? "True" : "False"));
        SocialManager* manager = self.Get();
        if (manager) {
            // Cleared before the result is announced, so a listener that asks IsSigningIn already
            // hears false.
            manager->signingIn_ = false;
            manager->SetInfo(success ? "Connected" : "Connecting failed");
        }
        if (success) {
            world.events().Emit<SignInStateChanged>({}, {State::SignedIn});
            world.prefs().SetInt(kAuthenticateKey, 1);
            return;
        }
        // kAuthenticateKey is left as it was: a 1 from an earlier success survives a failed
        // attempt, and the next start tries again.
        world.events().Emit<SignInStateChanged>({}, {State::SignedOut});
        if (!manager) return;
        if (engine::GameService* service = manager->Service(); service && !service->SignInProblem().empty())
            if (engine::UIText* why = manager->failedLoginText.Get()) why->SetText(service->SignInProblem());
        if (engine::GameObject* canvas = manager->failedLoginCanvas.Get()) canvas->SetActive(true);
    };
    if (service) {
        service->SignIn(std::move(done));
    } else {
        Log::Warning("SocialManager: no game service on this device");
        // Runs the failure path at once, so listeners, label and failure canvas behave as they do
        // when a service refuses.
        done(false);
    }
}

void SocialManager::SignOutNow() {
    engine::GameService* service = Service();
    if (!service || !service->IsActive()) return;
    service->SignOut();
    SetInfo("Disconnected");
    // Stops the next start from signing in by itself, unless the config's signInAtStart asks for
    // it.
    world().prefs().SetInt(kAuthenticateKey, 0);
    world().events().Emit<SignInStateChanged>({}, {SignInStateChanged::State::SignedOut});
}

void SocialManager::SignInOrOutNow() {
    if (IsSignedIn()) SignOutNow();
    else SignInNow();
}

void SocialManager::ShowFirstStartCanvas() {
    world().prefs().SetInt(kFirstSignInKey, 0);
    if (engine::GameObject* canvas = firstStartCanvas.Get()) canvas->SetActive(true);
}

} // namespace bulwark
