/*
 * Sends a press to the game service's achievements view when it is signed in, otherwise to
 * SocialManager's sign-in; without a manager either, nothing happens.
 */
#include "services/ShowAchievements.h"

#include "engine/World.h"
#include "engine/services/GameService.h"
#include "services/SocialManager.h"

namespace bulwark {

void ShowAchievements::ShowAchievementsNow() {
    engine::GameService* service = world().services().gameService.get();
    if (service && service->IsSignedIn()) {
        service->ShowAchievements();
        return;
    }
    if (SocialManager* manager = world().Instance<SocialManager>()) manager->SignInNow();
}

} // namespace bulwark
