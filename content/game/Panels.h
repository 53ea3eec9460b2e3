#pragma once
// The panels both scenes use, and the widget helpers they are made of.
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
// - Update notice: opens once through its AnimationManager (UpdateInfoPanel), closed
//   by its GOT IT button; hidden and unclickable while closed.
// - Start of a game: with StartFlow::FirstTouch (the default) the scene's TimeManager
//   thaws the frozen field at the first touch, which also starts aiming; with
//   StartFlow::ReadyButton a full-screen "tap to start" ReadyButton does it instead and
//   the TimeManager ignores input.
//
// Every button plays the click sound through the persistent LevelManager's object, so
// a click that changes scene is still heard. Widgets carry MenuCustomizeObject and
// MenuText, so the theme's MenuCustomizer colours them. Widget names are unique per
// scene (scripts tap them by name).
#include "engine/Math.h"
#include "engine/Prefab.h"

#include <functional>
#include <string>
#include <string_view>

namespace bulwark::engine {
class Button;
class GameObject;
class RectTransform;
class UIImage;
class UIText;
class World;
} // namespace bulwark::engine

namespace bulwark {
class LevelManager;
class MenuCustomizeObject;
} // namespace bulwark

namespace bulwark::content {

using engine::Vec2;

// --- widgets (canvas units, y up; positions are offsets from the parent's centre) ---

engine::RectTransform& AddRect(engine::World& world, std::string name, engine::GameObject& parent, Vec2 position,
                               Vec2 size);
engine::RectTransform& AddFullScreen(engine::World& world, std::string name, engine::GameObject& parent);
// A canvas object of its own, drawn in sortingOrder.
engine::GameObject& AddCanvas(engine::World& world, std::string name, int sortingOrder);
// A bold label; pass `element` to let the theme colour it (secondary).
engine::UIText& AddLabel(engine::World& world, std::string name, engine::GameObject& parent, std::string_view text,
                         Vec2 position, float fontSize, MenuCustomizeObject* element = nullptr,
                         Vec2 size = {960, 0});
// A rounded themed button with a caption and an accent bar; onClick runs after the
// click sound starts.
engine::Button& AddMenuButton(engine::World& world, engine::GameObject& parent, std::string name,
                              std::string_view caption, Vec2 position, Vec2 size, std::function<void()> onClick);
// A round themed button (120 x 120 by default) with a picture on it, tinted by the
// theme's secondary colour; returns the picture.
engine::UIImage& AddPictureButton(engine::World& world, engine::GameObject& parent, const std::string& name,
                                  std::function<void()> onClick, Vec2 size = {120, 120});
// A themed card (rounded panel face with an accent strip on top) and its element.
MenuCustomizeObject& AddCard(engine::World& world, engine::GameObject& parent, std::string name, Vec2 position,
                             Vec2 size);
void PlayClick(const engine::World& world);

// --- panels ---

engine::GameObject& AddScorePanel(engine::World& world, engine::GameObject& canvas);
engine::Prefab EscapePanelPrefab();
engine::GameObject& AddUpdateNoticePanel(engine::World& world, engine::GameObject& canvas,
                                         std::string preferenceKey = "Update_Topic", float waitingTime = 5.0f);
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
