#pragma once
// The main menu's ways into a game and out: PLAY over QUIT; or, when a game was left
// unfinished, CONTINUE (with the saved turn and score) in PLAY's place and NEW GAME beside
// QUIT. An unreadable save never shows CONTINUE: it is moved aside (SaveStore) with a log
// line and PLAY starts a new game.
namespace bulwark::engine {
class RectTransform;
class World;
} // namespace bulwark::engine

namespace bulwark::content {

void AddPlayButtons(engine::World& world, engine::RectTransform& playArea, engine::RectTransform& quitArea);
// The mode row: the daily challenge (DailyChallenge), and the statistics.
void AddModeButtons(engine::World& world, engine::RectTransform& modeRow);

} // namespace bulwark::content
