/*
 * Passes a button press on to the world's StoreWebsiteManager, if there is one.
 */
#include "services/ShowStoreWebsite.h"

#include "engine/World.h"
#include "services/StoreWebsiteManager.h"

namespace bulwark {

void ShowStoreWebsite::ShowWebsite() {
    if (auto* m = world().Instance<StoreWebsiteManager>()) m->ShowWebsite();
}

} // namespace bulwark
