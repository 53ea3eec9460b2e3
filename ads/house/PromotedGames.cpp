/*
 * Deals the inventory out in turn as copies, so a later Add cannot move a game that an ad holds.
 */
#include "ads/house/PromotedGames.h"

namespace bulwark {

std::shared_ptr<const PromotedGame> PromotedGames::Next() {
    if (games_.empty()) return nullptr;
    const PromotedGame& game = games_[next_++ % games_.size()];
    return std::make_shared<const PromotedGame>(game);
}

} // namespace bulwark
