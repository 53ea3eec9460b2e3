#pragma once
// Fills the house ads' inventory from the promotion feed (the shipped copy when the
// download fails): every game but this one, with its icon and portrait screenshots, as
// soon as its pictures are in. Feed and pictures come through the World's
// PromotionCache, so what the menu's views fetched is not fetched again. Kept across scene loads; one pass per launch. Without an
// HTTP client (tests) it logs and leaves the inventory as it is.
#include "engine/Component.h"
#include "engine/Routine.h"

#include <memory>

namespace bulwark {

class PromotedGames;

class PromotedGamesLoader : public engine::Component {
public:
    std::shared_ptr<PromotedGames> inventory;

    void Start() override;

private:
    engine::Routine LoadGames();
};

} // namespace bulwark
