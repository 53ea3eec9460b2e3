#pragma once
// The ads in the scenes: the persistent AdsManager (both scenes; the first copy wins),
// the menu's banner, "No ads for an hour" and development test buttons, and the game's
// rewarded-video offer for bonus balls. The ad networks themselves are device services
// (world().services()); without them the offer is left out and nothing is shown.
namespace bulwark::engine {
class World;
}

namespace bulwark::content {

struct MenuAreas;

// The desktop's two ad networks: house ads for the games of the promotion feed.
void InstallHouseAds(engine::World& world);
void AddAdsManager(engine::World& world);
void AddMenuAds(engine::World& world, MenuAreas& areas);
// The game's ads; the rewarded video for bonus balls is offered only with offerBonusBalls
// (not in a game that is the same for every player).
void AddGameAds(engine::World& world, bool offerBonusBalls);

} // namespace bulwark::content
