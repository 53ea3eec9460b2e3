#pragma once
// The player services in the scenes: the persistent managers, the menu's service row
// (sign-in, leaderboard, achievements, rate, share), the panels they open, and the
// score panel's share and leaderboard buttons.
//
// - Rate prompt (tag "RateAppPanel"): flies in from the right when the rate manager's
//   check says so; RATE NOW (rated, store page, out), LATER (count again, out), NEVER
//   (never again, out). In the game scene the score panel's arrival is one more check,
//   so a good moment at the end of a game shows the prompt instead of an ad.
// - Sign-in: the login button (white signed in, yellow waiting, red signed out), the
//   first-start invitation (a name field, SIGN IN, NOT NOW) and the failure panel
//   (RETRY, CLOSE), both switched on by the manager; the leaderboard (every board from
//   the menu, this game's board from the score panel) and achievements screens fly in
//   from the right. Scores go to the board "bulwark.highscores" unless a scene names one.
// - The rate button in the service row opens the store page; it waits for the tenth start.
namespace bulwark::engine {
class GameObject;
class World;
} // namespace bulwark::engine

namespace bulwark {
class SocialManager;
}

namespace bulwark::content {

struct MenuAreas;

// The board the score manager reports to, unless the scene (or the game's mode) names one.
inline constexpr const char* kMainBoard = "bulwark.highscores";

// The persistent service managers; in scenes after the first they are copies that go.
SocialManager& AddServiceManagers(engine::World& world);
// The managers, the menu's service buttons in their slots and the service panels
// over the menu.
void AddMenuServices(engine::World& world, MenuAreas& areas);
// The game scene's service panels on `canvas` and the buttons on the score panel.
void AddGameServices(engine::World& world, engine::GameObject& canvas, engine::GameObject& scorePanel);

} // namespace bulwark::content
