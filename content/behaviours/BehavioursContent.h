#pragma once
// Where the reusable behaviours show in the scenes.
//
// - Main menu: a world layer behind the menu (blocks that swing, a piece that orbits a
//   small fortress whose cannon follows it, a block that ticks round in steps), each
//   with random start values; snow between 20 December and 6 January; the title's slow
//   pulse; on the settings card a FEEDBACK entry (a typed report sent as analytics) and
//   RESET ALL DATA behind a confirmation, which loads the "ResetData" scene
//   (content/menu/ResetDataScene.h).
// - Game: the ball count swells when it grows; destroyed blocks leave their points
//   floating up over the field.
#include "behaviours/LocalDate.h"

namespace bulwark::engine {
class World;
}

namespace bulwark::content {

struct MenuAreas;

inline constexpr const char* kResetDataScene = "ResetData";

void AddMenuBehaviours(engine::World& world, MenuAreas& areas);
void AddGameBehaviours(engine::World& world);

// The snow season around a local date: from 20 December to 6 January, both included.
// Its bounds as the dated behaviours take them: on from `start`, off from `end`.
struct SnowSeason {
    int startDay, startMonth, startYear;
    int endDay, endMonth, endYear;
};
SnowSeason SnowSeasonAround(LocalTime now);

} // namespace bulwark::content
