#pragma once
// The panels both scenes use, built of the widget kit (content/ui/Widgets.h).
//
// - Score panel (tag "ScorePanel"): fills the screen, rests hidden one screen height
//   above and slides in from Up when the game ends (GameStateManager calls MoveIn(1)
//   through its link, which AddGamePanels installs). Final score, best score (refreshed
//   as it slides in, so a new best shows), the new-highscore label (shown when this
//   game beat the best it started with), RESTART and MENU.
// - Escape panel: the template LevelManager clones while escape is held outside the
//   menu. Its own canvas above everything; its backdrop keeps taps off the field.
//   CONTINUE closes it; MAIN MENU and QUIT. It does not touch the time scale: the
//   scene's TimeManager ramp (which the escape key itself may start) would undo a
//   pause, and a turn waiting for aim is still anyway.
// - Start of a game: with StartFlow::FirstTouch (the default) the scene's TimeManager
//   thaws the frozen field at the first touch, which also starts aiming; with
//   StartFlow::ReadyButton a full-screen "tap to start" ReadyButton does it instead and
//   the TimeManager ignores input.
#include "engine/Prefab.h"

#include <string>

namespace bulwark::engine {
class GameObject;
class World;
} // namespace bulwark::engine

namespace bulwark {
class LevelManager;
}

namespace bulwark::content {

engine::GameObject& AddScorePanel(engine::World& world, engine::GameObject& canvas);
engine::Prefab EscapePanelPrefab();
// The persistent level manager with the game's levels, the escape template and the
// click sound source. In the menu it is the first copy; elsewhere it only matters when
// the game was started straight into that scene.
LevelManager& AddLevelManager(engine::World& world);

enum class StartFlow { FirstTouch, ReadyButton };
struct GamePanelOptions {
    StartFlow start = StartFlow::FirstTouch;
};
// Everything the game scene needs from the panels: the level manager, the theme, a
// canvas with the score panel (and the ready button), and the score panel link. Call it
// after the scene's TimeManager is built.
void AddGamePanels(engine::World& world, const GamePanelOptions& options = {});

} // namespace bulwark::content
