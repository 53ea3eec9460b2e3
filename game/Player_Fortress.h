#pragma once
// The cannon at the centre of the field: aims at the pointer while the game is in
// ChooseDirection, fires a volley of ballCount balls (one every timeBetweenShots) on
// release, keeps and shows the ball count, and grants the stored ball bonus.
//
// Choices where the rules leave room:
// - A pointer exactly on the fortress's centre (or a ray that misses the field's plane)
//   keeps the last aim; no direction is ever computed from a zero vector.
// - A release turns the cannon all the way to its point before the volley, so a click
//   fires where it lands even in the frozen first turn.
// - A release that a user-interface widget consumed counts as "over a widget" and fires
//   nothing (MouseOverUILayerObject, which also reports the frame of a consumed release).
// - Keys and the controller aim too: the arrows (or A/D) turn the cannon, keyTurnSpeed
//   degrees a real second while held and at least keyTurnStep for a press; the left stick
//   points it; Enter or the south button fires where it points. Once they have aimed,
//   the pointer takes over again only when it moves or is pressed.
// - "BallBonus" counts only when it equals 1; LoseBonusBalls writes 0 only when the stored
//   value is not 0 already, so a long game does not commit the same value every turn.
// - A game that takes no bonus (takesBallBonus off) neither grants the stored one nor
//   uses it up: it waits for the next game that does.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Prefab.h"
#include "engine/Routine.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace bulwark {

namespace engine {
class AudioClip;
class Camera;
class LineRenderer;
class UIText;
} // namespace engine

class Player_Fortress : public engine::Component {
public:
    static constexpr std::string_view kBallBonusKey = "BallBonus";

    // settings
    engine::Prefab ballPrefab;
    float ballForce = 10.0f;
    std::int32_t ballCount = 5;
    float timeBetweenShots = 0.2f;
    engine::Ref<engine::GameObject> cannon;
    engine::Ref<engine::GameObject> gunPoint;
    engine::Ref<engine::LineRenderer> directionLineRenderer;
    engine::Ref<engine::GameObject> fortressBallModel;
    engine::Ref<engine::UIText> ballsTextMesh;
    float rotationSpeed = 20.0f;
    float keyTurnSpeed = 45.0f;  // degrees a real second
    float keyTurnStep = 0.5f;    // degrees, the least a press turns
    float stickDeadZone = 0.35f;
    std::shared_ptr<engine::AudioClip> shootBallClip;
    engine::Prefab bonusBallsGainedPrefab;
    // Length of the aim line from the field's centre.
    float aimLineLength = 20.0f;
    // Off for a game that must be the same for every player (the daily challenge).
    bool takesBallBonus = true;

    // runtime
    std::int32_t remainingBallsToShoot = 5;
    bool isShooting = false;

    bool HasBonusBallsBonus() const;
    void GainExtraBallBonus();
    void TryToAddBonusBalls();
    void LoseBonusBalls();
    void AddExtraBalls(int c);
    void IncreaseBallCount(int value);
    // Whether this game has had its three bonus balls.
    bool ExtraBallsGained() const { return extraBallsGained; }
    // A resumed game's balls: the count it had, and whether the bonus is already in it.
    void RestoreBalls(int count, bool bonusTaken);

    void Shoot();
    // Ends the volley at once: the balls still to leave are not fired, and the next
    // volley fires the whole ballCount again. The game's state is the caller's.
    void StopShooting();
    engine::Routine StartShooting();
    void ShootABall();
    void CalculateTargetDirection();
    void CalculateLineRendererPositions();

    // The rotation whose forward axis (local +z) is `direction` in the field's plane and
    // whose up axis is the world's +z. `direction` must not be zero.
    static engine::Quat AimRotation(engine::Vec2 direction);
    // The cannon's aim in the field's plane (unit vector), +y when there is no cannon.
    engine::Vec2 AimDirection() const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Ref<engine::Camera> mainCamera;
    bool extraBallsGained = false;
    void UpdateLabel();
    bool PointerOverUI() const;
    // Arrows, A/D and the stick: true when they aimed the cannon this frame.
    bool AimByKeys();
    void SetAim(engine::Vec2 direction);
    bool keysAimed_ = false;
    engine::Vec2 lastPointer_{0, 0};
    // Turns the cannon `fraction` (0..1) of the way toward the point under the pointer.
    void TurnTowardPointer(float fraction);

    engine::RoutineHandle volley_;
};

// Announced on the World's dispatcher for every ball that leaves the cannon.
struct BallFired {
    using Owner = Player_Fortress;
};

} // namespace bulwark
