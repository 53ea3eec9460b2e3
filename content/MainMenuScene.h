#pragma once
// The "MainMenu" scene, the first scene: the title, the best score, PLAY (loads "Game")
// and QUIT, the update notice, and the persistent managers (LevelManager, ScoreManager)
// that every later scene relies on.
//
// Later features have their places laid out as empty, named rectangles under the
// "MoreButtons" row - "SoundSwitchSlot", "MusicSwitchSlot", "LeaderboardSlot",
// "AchievementsSlot", "ShareSlot", "RateSlot" (120 x 120 each) - and "PromotionSlot"
// (900 x 200) below it: parent a widget to its slot with anchored position (0, 0).
namespace bulwark::engine {
class World;
}

namespace bulwark::content {

inline constexpr const char* kMainMenuScene = "MainMenu";

void BuildMainMenu(engine::World& world);

} // namespace bulwark::content
