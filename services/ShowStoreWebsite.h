#pragma once
// A button target that opens the game's store page through StoreWebsiteManager.
#include "engine/Component.h"

namespace bulwark {

class ShowStoreWebsite : public engine::Component {
public:
    void ShowWebsite();
};

} // namespace bulwark
