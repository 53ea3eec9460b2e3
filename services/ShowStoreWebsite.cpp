#include "services/ShowStoreWebsite.h"

#include "services/StoreWebsiteManager.h"

namespace bulwark {

void ShowStoreWebsite::ShowWebsite() {
    if (auto* m = StoreWebsiteManager::Instance.Get()) m->ShowWebsite();
}

} // namespace bulwark
