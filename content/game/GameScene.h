#pragma once
// The "Game" scene: the field (15 x 21 cells, save zone 5 x 5) with its merged collision
// shape, the trigger zones just outside it, the fortress with its turning cannon and aim
// line, the score, highscore and ball-count labels, the state machine (starting in
// ChooseDirection), a TimeManager that holds the field frozen until the first touch, the
// score panel, and a portrait camera that frames the field with room for the labels.
//
// World and canvas share one frame: the camera keeps kViewSize (the canvas's 9:16) in
// view, so a canvas point and a field point line up in every window shape.
#include "engine/Math.h"
#include "engine/Prefab.h"

namespace bulwark::engine {
class World;
}

namespace bulwark::content {

inline constexpr const char* kGameScene = "Game";
// The HUD's label that names a daily challenge's day; empty in an ordinary game.
inline constexpr const char* kDailyLabel = "DailyLabel";
// Balls sit on their own layer, which does not collide with itself.
inline constexpr int kBallLayer = 8;
inline constexpr float kBallRadius = 0.15f;
// Launch impulse; with the ball's mass of 1 it is also the launch speed, cells per second.
inline constexpr float kBallForce = 12.0f;
// World units the camera keeps in view: the canvas's aspect, the field plus the bands
// above and below it that hold the labels.
inline constexpr engine::Vec2 kViewSize{16.2f, 28.8f};

void BuildGameScene(engine::World& world);

// The scene's templates.
engine::Prefab BlockPrefab();
engine::Prefab BonusBallPrefab();
engine::Prefab BallPrefab();
engine::Prefab BlockBurstPrefab();
engine::Prefab BonusGainedPrefab();

} // namespace bulwark::content
