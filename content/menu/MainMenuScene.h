#pragma once
// The "MainMenu" scene, the first scene: the title art, the best score, PLAY (loads
// "Game") and QUIT, the settings (sound, music, screen shake) in a card that flies in
// from the left, the update notice, and the persistent managers (LevelManager,
// ScoreManager) that every later scene relies on.
//
// Where everything sits, and the areas kept empty for the features that come next, is
// in content/ui/MenuLayout.h. A feature fills its areas from its own content file, called
// with one line from BuildMainMenu, which hands it the MenuAreas.
namespace bulwark::engine {
class World;
}

namespace bulwark::content {

inline constexpr const char* kMainMenuScene = "MainMenu";

void BuildMainMenu(engine::World& world);

} // namespace bulwark::content
