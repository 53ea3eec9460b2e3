#pragma once
// The cross promotion in the main menu.
//
// - "More games" (in its area of the layout) slides the list panel in from the right
//   and allows its downloads; the list loads the feed at the menu's start and fetches
//   pictures only once opened. Items stack in a scroll view: icon, title, two portrait
//   frames and one landscape frame cross-fading; a tap opens the game's store page.
//   A loading line shows until everything is in, a no-connection line after a failure.
// - The single view: a small card in the free band above the banner (it covers no
//   button) that flies in from the right with one promoted game and brings the next
//   every 16 s. It draws under the menu's panels.
//
// Both read CrossPromotionFeed::FeedURL (--promo-feed) with the shipped copy as the
// fallback.
namespace bulwark::engine {
class World;
}

namespace bulwark::content {

struct MenuAreas;

void AddMenuPromotion(engine::World& world, MenuAreas& areas);

} // namespace bulwark::content
