/*
 * Connects a button press to the game service's leaderboards, or to SocialManager's sign-in when
 * there is no service or nobody is signed in.
 */
#include "services/LeaderboardsGeneralButton.h"

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "engine/services/GameService.h"
#include "engine/ui/Button.h"
#include "services/SocialManager.h"

namespace bulwark {

void LeaderboardsGeneralButton::OnEnable() {
    // A second enable must not add the handler again, or one press would act twice.
    if (attached_) return;
    attached_ = true;
    if (auto* button = GetComponent<engine::Button>())
        button->onClick.Add([self = engine::Ref<LeaderboardsGeneralButton>(this)] {
            // Checked at each press, since the button may outlive this component.
            if (auto* b = self.Get()) b->ShowAllLeaderboards();
        });
}

void LeaderboardsGeneralButton::ShowAllLeaderboards() {
    engine::GameService* service = world().services().gameService.get();
    if (!service || !service->IsSignedIn()) {
        if (SocialManager* manager = world().Instance<SocialManager>()) manager->SignInNow();
        return;
    }
    service->ShowLeaderboards(leaderboardID);
}

} // namespace bulwark
