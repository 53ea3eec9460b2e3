#pragma once
// The game's store page: its address, built at start from the package identifier, and
// opening it. A persistent singleton; later copies destroy their object.
#include "engine/Component.h"
#include "engine/Object.h"

#include <string>

namespace bulwark {

class StoreWebsiteManager : public engine::Component {
public:
    static constexpr const char* kAlreadyRatedKey = "AppAlreadyRated";

    std::string storeURL;

    // Logs "Rate App: <address>", opens it, stores 1 under "AppAlreadyRated".
    void ShowWebsite();

    void Awake() override;
};

} // namespace bulwark
