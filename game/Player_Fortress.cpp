/*
 * Turns pointer, key and stick input into a cannon rotation and fires the volley along it. Update
 * aims only in ChooseDirection; a release or fire key moves the game to Shooting and calls Shoot,
 * which starts the StartShooting routine. That routine fires ball by ball and at its end sets
 * WaitingForBallsToEscape. ballCount is the size of a full volley, remainingBallsToShoot what is
 * left of the current one, and isShooting together with volley_ tells whether one is really
 * running.
 */
#include "game/Player_Fortress.h"

#include "common/MouseOverUILayerObject.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/UIText.h"
#include "game/GameStateManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace bulwark {

using engine::Quat;
using engine::Vec2;
using engine::Vec3;
using State = GameStateManager::GameState;

namespace {
// A pointer closer than this to the fortress (in world units) gives no direction.
constexpr float kMinAimDistance = 1e-3f;
} // namespace

// The matrix columns are the images of local x, y and z. For direction (1, 0), right is (0, 1, 0),
// up stays (0, 0, 1) and forward is (1, 0, 0).
Quat Player_Fortress::AimRotation(Vec2 direction) {
    const Vec3 forward = glm::normalize(Vec3(direction, 0.0f));
    const Vec3 up(0, 0, 1);
    const Vec3 right = glm::cross(up, forward);  // the look rotation: +z along forward, +y up
    return glm::quat_cast(glm::mat3(right, glm::cross(forward, right), forward));
}

// Drops the z part of the cannon's forward axis and rescales the rest to length 1; a cannon
// pointing straight along z has no such direction and also gives +y.
Vec2 Player_Fortress::AimDirection() const {
    const engine::GameObject* c = cannon.Get();
    if (!c) return {0, 1};
    const Vec3 f = c->transform().forward();
    const Vec2 d(f.x, f.y);
    const float len = glm::length(d);
    return len > 1e-6f ? d / len : Vec2(0, 1);
}

void Player_Fortress::Awake() {
    world().ClaimScene(*this);
    remainingBallsToShoot = ballCount;
    mainCamera = engine::Camera::Main(world());
    // CalculateLineRendererPositions sets world points, so the line must read them as such.
    if (auto* line = directionLineRenderer.Get()) line->useWorldSpace = true;
    UpdateLabel();
    // Comes after remainingBallsToShoot and the label are set from the plain count; a granted
    // bonus updates both again.
    TryToAddBonusBalls();
}

void Player_Fortress::OnDestroy() {
    world().Release(*this);
}

void Player_Fortress::UpdateLabel() {
    if (auto* label = ballsTextMesh.Get()) label->SetText("x" + std::to_string(ballCount));
}

bool Player_Fortress::PointerOverUI() const { return MouseOverUILayerObject::IsPointerOverUIObject(world()); }

void Player_Fortress::Update() {
    GameStateManager* gsm = world().Instance<GameStateManager>();
    // Outside ChooseDirection no aiming input is read, and the line is emptied so that an old aim
    // does not stay on screen.
    if (!gsm || gsm->currentGameState != State::ChooseDirection) {
        if (auto* line = directionLineRenderer.Get()) line->SetPositionCount(0);
        return;
    }
    if (auto* model = fortressBallModel.Get()) model->SetActive(true);
    const engine::Input& in = input();
    const bool keyFire = in.KeyDown(engine::Key::Return) || in.KeyDown(engine::Key::PadSouth);
    // Keys win over a pointer that moves in the same frame, because the pointer is looked at only
    // when they did not aim.
    if (AimByKeys()) keysAimed_ = true;
    else if (in.PointerDown() || in.PointerUp() || in.PointerPosition() != lastPointer_) keysAimed_ = false;
    lastPointer_ = in.PointerPosition();
    const bool overUI = PointerOverUI();
    const bool released = !overUI && in.PointerUp();
    // A release fires where it happened: the cannon completes its turn at once rather than
    // by scaled time, which stands still in the frozen first turn and is slower than a click.
    if (released) TurnTowardPointer(1.0f);
    else if (!keysAimed_ && !overUI) CalculateTargetDirection();
    // Runs after the turn, so the line shows this frame's aim.
    CalculateLineRendererPositions();
    if ((released || keyFire) && gsm->currentGameState == State::ChooseDirection) {
        // The state must change before the volley starts: an empty volley goes straight on to
        // WaitingForBallsToEscape, and setting Shooting afterwards would overwrite that.
        gsm->SetGameState(State::Shooting);
        Shoot();
    }
}

bool Player_Fortress::AimByKeys() {
    const engine::Input& in = input();
    using engine::Key;
    const Vec2 stick = in.Stick();
    if (glm::length(stick) > stickDeadZone) {
        SetAim(stick);
        return true;
    }
    const bool left = in.KeyHeld(Key::Left) || in.KeyHeld(Key::A);
    const bool right = in.KeyHeld(Key::Right) || in.KeyHeld(Key::D);
    // Both directions held cancel out, just like neither; the pointer may then take over.
    if (left == right) return false;
    const bool pressed = in.KeyDown(left ? Key::Left : Key::Right) || in.KeyDown(left ? Key::A : Key::D);
    // Real time: the first turn stands still in scaled time.
    float degrees = keyTurnSpeed * time().unscaledDeltaTime();
    // A short tap still turns visibly: at 45 degrees a second a frame of 0.005 s gives 0.225
    // degrees, raised to 0.5 on the frame of the press only.
    if (pressed) degrees = std::max(degrees, keyTurnStep);
    const Vec2 d = AimDirection();
    // Left adds to the angle, which is counter-clockwise: from straight up (90 degrees) it goes
    // toward 180.
    const float a = std::atan2(d.y, d.x) + (left ? 1.0f : -1.0f) * degrees * engine::kDegToRad;
    SetAim(Vec2(std::cos(a), std::sin(a)));
    return true;
}

void Player_Fortress::SetAim(Vec2 direction) {
    engine::GameObject* c = cannon.Get();
    // AimRotation normalizes its argument, so a zero or NaN direction must stop here.
    if (!c || !(glm::length(direction) > kMinAimDistance)) return;
    c->transform().SetRotation(AimRotation(direction));
}

void Player_Fortress::CalculateTargetDirection() {
    // The clamp keeps a long frame from turning past the pointer: at rotationSpeed 20, 0.01 s
    // covers 0.2 of the way and 0.05 s or more all of it.
    TurnTowardPointer(std::clamp(rotationSpeed * time().deltaTime(), 0.0f, 1.0f));
}

void Player_Fortress::TurnTowardPointer(float fraction) {
    engine::GameObject* c = cannon.Get();
    engine::Camera* cam = mainCamera.Get();
    if (!c || !cam) return;
    const Vec3 centre = transform().position();
    // The field's plane through the fortress; the pointer's ray is cut with it to get a world
    // point at the fortress's own depth.
    const engine::Plane plane(Vec3(0, 0, 1), centre);
    const engine::Ray ray = cam->ScreenPointToRay(input().PointerPosition());
    float enter = 0;
    if (!plane.Raycast(ray, enter)) return;
    const Vec3 p = ray.GetPoint(enter);
    const Vec2 d(p.x - centre.x, p.y - centre.y);
    // Exactly on the centre there is no direction: keep the last aim.
    if (!(glm::length(d) > kMinAimDistance)) return;
    const Quat target = AimRotation(d);
    // Normalizing each time keeps rounding errors from building up over many small turns.
    c->transform().SetRotation(glm::normalize(glm::slerp(c->transform().rotation(), target, fraction)));
}

void Player_Fortress::CalculateLineRendererPositions() {
    engine::LineRenderer* line = directionLineRenderer.Get();
    if (!line) return;
    const engine::Transform& t = line->transform();
    line->SetPositionCount(2);
    line->SetPosition(0, t.position());
    line->SetPosition(1, t.forward() * aimLineLength);
}

void Player_Fortress::Shoot() {
    // A volley cut short (object switched off mid-volley) left the flag up: not shooting.
    if (isShooting && IsRoutineRunning(volley_)) return;
    // A finished or stopped volley leaves 0 and a cut-short one leaves the flag up; both start
    // again with the full count. Otherwise the count prepared by Awake, AddExtraBalls or
    // RestoreBalls is used.
    if (remainingBallsToShoot <= 0 || isShooting) remainingBallsToShoot = ballCount;
    isShooting = true;
    volley_ = StartRoutine(StartShooting());
    if (auto* gsm = world().Instance<GameStateManager>()) gsm->VolleyStarted(*this, volley_);
}

void Player_Fortress::StopShooting() {
    StopRoutine(volley_);
    isShooting = false;
    // Zero makes the next Shoot refill from ballCount.
    remainingBallsToShoot = 0;
    if (auto* model = fortressBallModel.Get()) model->SetActive(false);
}

engine::Routine Player_Fortress::StartShooting() {
    // The volley's length is fixed here: a bonus or a restore that changes remainingBallsToShoot
    // midway does not lengthen it.
    int counter = remainingBallsToShoot;
    while (true) {
        // Checked after each wait, so the last ball is followed by a pause too: 5 balls at 0.2 s
        // leave at 0 to 0.8 s and the volley ends at about 1 s.
        if (counter <= 0 || !isShooting) {
            isShooting = false;
            if (auto* model = fortressBallModel.Get()) model->SetActive(false);
            if (auto* gsm = world().Instance<GameStateManager>()) gsm->SetGameState(State::WaitingForBallsToEscape);
            co_return;
        }
        ShootABall();
        --remainingBallsToShoot;
        if (shootBallClip)
            if (auto* source = GetComponent<engine::AudioSource>()) source->PlayOneShot(shootBallClip);
        co_await engine::WaitForSeconds{timeBetweenShots};
        --counter;
    }
}

void Player_Fortress::ShootABall() {
    // A skipped shot still counts in StartShooting, so the volley ends and the game moves on.
    if (!ballPrefab) {
        engine::Log::Error("Player_Fortress: no ball template; the shot is skipped");
        return;
    }
    const engine::GameObject* gun = gunPoint.Get();
    const engine::Transform& from = gun ? gun->transform() : transform();
    engine::GameObject& ball = world().Instantiate(ballPrefab, from.position());
    const Vec3 impulse = from.forward() * ballForce;
    // Only x and y of the impulse reach the 2D body.
    if (auto* body = ball.GetComponent<engine::Rigidbody2D>())
        body->AddForce(Vec2(impulse.x, impulse.y), engine::ForceMode2D::Impulse);
    world().events().Emit<BallFired>({}, {});
}

void Player_Fortress::IncreaseBallCount(int value) {
    ballCount += value;
    UpdateLabel();
}

// Replaces the count instead of adding to it, so a bonus that Awake has already granted is not
// counted twice. With bonusTaken false, AddExtraBalls can still grant one later.
void Player_Fortress::RestoreBalls(int count, bool bonusTaken) {
    ballCount = count;
    extraBallsGained = bonusTaken;
    remainingBallsToShoot = ballCount;
    UpdateLabel();
}

bool Player_Fortress::HasBonusBallsBonus() const {
    return world().prefs().GetInt(kBallBonusKey, 0) == 1;
}

void Player_Fortress::GainExtraBallBonus() {
    world().prefs().SetInt(kBallBonusKey, 1);
    TryToAddBonusBalls();
}

void Player_Fortress::TryToAddBonusBalls() {
    if (takesBallBonus && HasBonusBallsBonus()) AddExtraBalls(3);
}

void Player_Fortress::AddExtraBalls(int c) {
    // One grant per game: 5 balls become 8, and a second call changes nothing.
    if (extraBallsGained) return;
    extraBallsGained = true;
    IncreaseBallCount(c);
    remainingBallsToShoot = ballCount;
    if (bonusBallsGainedPrefab) world().Instantiate(bonusBallsGainedPrefab, transform().position());
}

void Player_Fortress::LoseBonusBalls() {
    if (!takesBallBonus) return;
    auto& store = world().prefs();
    if (store.GetInt(kBallBonusKey, 0) != 0) store.SetInt(kBallBonusKey, 0);
}

} // namespace bulwark
