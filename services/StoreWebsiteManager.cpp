/*
 * Builds the store address once in Awake, for the copy that wins the claim, and ShowWebsite later
 * logs and opens that stored text and records the visit.
 */
#include "services/StoreWebsiteManager.h"

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/services/UrlOpener.h"
#include "services/StoreAddress.h"

namespace bulwark {

void StoreWebsiteManager::Awake() {
    if (!world().ClaimPersistent(*this)) return;
    storeURL = OwnStorePage();
}

void StoreWebsiteManager::ShowWebsite() {
    engine::Log::Info("Rate App: " + storeURL);
    world().services().urlOpener->Open(storeURL);
    world().prefs().SetInt(kAlreadyRatedKey, 1);
}

} // namespace bulwark
