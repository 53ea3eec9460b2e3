/*
 * Drives the turn as a state machine whose transitions go through SetGameState, which stores the
 * new state and announces it to listeners. While balls may be in flight, Update speeds up time,
 * removes strays and notices a volley that was cut short. The list of ball handles, filled and
 * pruned by the register calls, decides when the turn is over: a delayed check that counts no ball
 * moves the game on to SpawnEnemies. Handles to freed balls read as null, so each loop over the
 * list tests them first.
 */
#include "game/GameStateManager.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "game/FieldManager.h"
#include "game/Player_Fortress.h"
#include "game/ScoreManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace bulwark {

using engine::Component;
using engine::Ref;

const char* ToString(GameStateManager::GameState state) {
    switch (state) {
    case GameStateManager::GameState::SpawnEnemies: return "SpawnEnemies";
    case GameStateManager::GameState::ChooseDirection: return "ChooseDirection";
    case GameStateManager::GameState::Shooting: return "Shooting";
    case GameStateManager::GameState::WaitingForBallsToEscape: return "WaitingForBallsToEscape";
    case GameStateManager::GameState::GameOver: return "GameOver";
    }
    // Reached only by a value outside the enumerators, such as one cast from a stray integer.
    return "unknown";
}

void GameStateManager::RegisterBall(Component& ball) {
    // Drop the handles of freed balls so the list stays as long as the live volley.
    std::erase_if(balls_, [](const Ref<Component>& r) { return !r; });
    // Registering twice is harmless; a duplicate handle would make CountBalls count the same ball
    // twice.
    for (const auto& r : balls_)
        if (r.Get() == &ball) return;
    balls_.emplace_back(&ball);
}

void GameStateManager::UnregisterBall(Component& ball) {
    std::erase_if(balls_, [&ball](const Ref<Component>& r) { return !r || r.Get() == &ball; });
}

int GameStateManager::CountBalls() const {
    int n = 0;
    for (const auto& r : balls_) {
        const Component* c = r.Get();
        // A ball whose object or one of its parents is switched off is not counted, so it cannot
        // hold up the turn.
        if (c && c->gameObject().activeInHierarchy()) ++n;
    }
    return n;
}

void GameStateManager::Awake() {
    world().ClaimScene(*this);
    balls_.reserve(64);
    // A game begins here: its waves come from a rules stream seeded for this game alone.
    world().random().StartGame();
    // Written as a negated test so that NaN is rejected along with zero and negatives. With such
    // an interval the countdown in Speedup would expire on every frame.
    if (!(speedChangeTime > 0)) {
        engine::Log::Error("GameStateManager: speedChangeTime must be above 0; using 5");
        speedChangeTime = 5.0f;
    }
    currentSpeedTime = speedChangeTime;
    if (!(maxTimeScale > 0)) {
        engine::Log::Error("GameStateManager: maxTimeScale must be above 0; using 10");
        maxTimeScale = 10.0f;
    }
}

void GameStateManager::SetGameState(GameState state) {
    if (auto* score = world().Instance<ScoreManager>()) score->TryToSetNewHighscore();
    currentGameState = state;
    // Cleared before the listeners run, so a listener that starts the volley during the
    // announcement and calls VolleyStarted keeps its watch.
    watchingVolley_ = false;
    world().events().Emit<GameStateChanged>({}, {state});
    if (state == GameState::WaitingForBallsToEscape) return;
    if (state == GameState::Shooting) currentSpeedTime = speedChangeTime;
    world().time().SetTimeScale(normalTimeScale);
    if (state == GameState::GameOver) EndGame();
}

void GameStateManager::Update() {
    if (currentGameState != GameState::Shooting && currentGameState != GameState::WaitingForBallsToEscape) return;
    // A recall has already changed the state, destroyed the balls and asked for a check, so the
    // rest of this frame's work is skipped.
    if (input().KeyDown(engine::Key::R) && RecallBalls()) return;
    Speedup();
    DestroyEscapedBalls();
    WatchVolley();
    // Watchdog: no ball left and nobody looking - look. The check itself waits its
    // kBallsGoneCheckDelay and tests again, so a ball that is merely between frames is not missed.
    if (currentGameState == GameState::WaitingForBallsToEscape && pendingChecks_ == 0 && CountBalls() == 0)
        WaitAndCheckAllBallsGone();
}

void GameStateManager::VolleyStarted(Component& shooter, engine::RoutineHandle volley) {
    if (currentGameState != GameState::Shooting) return;
    watchingVolley_ = true;
    volleyShooter_ = Ref<Component>(&shooter);
    volley_ = volley;
}

void GameStateManager::WatchVolley() {
    if (currentGameState != GameState::Shooting || !watchingVolley_) return;
    const Component* shooter = volleyShooter_.Get();
    // A freed shooter, one marked for destruction and a finished routine are treated alike: no
    // further ball will leave.
    if (shooter && !shooter->IsMarkedForDestroy() && shooter->IsRoutineRunning(volley_)) return;
    engine::Log::Warning("the volley stopped before its last ball; waiting for the balls already out");
    SetGameState(GameState::WaitingForBallsToEscape);
}

void GameStateManager::Speedup() {
    // deltaTime is scaled, so the steps come faster in real time as the game speeds up: a
    // countdown of 5 lasts about 2.5 real seconds at scale 2.
    currentSpeedTime -= time().deltaTime();
    if (currentSpeedTime > 0) return;
    currentSpeedTime = speedChangeTime;
    auto& t = world().time();
    // The inner max keeps a scale that is already above the cap from being pulled down. With a
    // step of 1 and a cap of 10, 9.5 becomes 10 while 12 stays 12.
    const float cap = std::min(maxTimeScale, engine::Time::kMaxTimeScale);
    // At the cap the step does nothing; the countdown keeps running.
    t.SetTimeScale(std::min(t.timeScale() + addToTimeScale, std::max(cap, t.timeScale())));
}

void GameStateManager::DestroyEscapedBalls() {
    float halfX = 7, halfY = 10;
    if (auto* field = world().Instance<FieldManager>()) {
        halfX = static_cast<float>(field->xBlockCount);
        halfY = static_cast<float>(field->yBlockCount);
    }
    // The grid is centred on the origin, so one limit per axis serves both sides: 7 and 10 cells
    // with a margin of 10 give 17 and 20.
    const float limitX = halfX + ballEscapeMargin, limitY = halfY + ballEscapeMargin;
    for (const auto& r : balls_) {
        Component* c = r.Get();
        // A ball marked earlier stays in the list until it is freed; skipping it avoids a second
        // warning and a second Destroy.
        if (!c || c->IsMarkedForDestroy() || c->gameObject().IsMarkedForDestroy())
            continue;
        const engine::Vec3 p = c->transform().position();
        // NaN fails both greater-than tests, so the finite checks are needed to catch a ball whose
        // position has broken down.
        if (std::abs(p.x) > limitX || std::abs(p.y) > limitY || !std::isfinite(p.x) || !std::isfinite(p.y)) {
            engine::Log::Warning("ball escaped the field at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                                 "); removing it");
            world().Destroy(c->gameObject());
        }
    }
}

namespace {
// Counts a pending check for as long as its routine lives, however it ends.
struct PendingCheck {
    int& count;
    explicit PendingCheck(int& c) : count(c) { ++count; }
    ~PendingCheck() { --count; }
    // A copy would lower the count in its destructor without having raised it.
    PendingCheck(const PendingCheck&) = delete;
    PendingCheck& operator=(const PendingCheck&) = delete;
};
} // namespace

void GameStateManager::WaitAndCheckAllBallsGone() { StartRoutine(CheckAllBallsGone()); }

bool GameStateManager::RecallBalls() {
    if (currentGameState != GameState::Shooting && currentGameState != GameState::WaitingForBallsToEscape) return false;
    engine::Log::Info("Balls recalled");
    if (currentGameState == GameState::Shooting) {
        if (auto* fortress = world().Instance<Player_Fortress>()) fortress->StopShooting();
        SetGameState(GameState::WaitingForBallsToEscape);
    }
    for (const auto& r : balls_) {
        Component* ball = r.Get();
        if (ball && &ball->world() == &world() && !ball->gameObject().IsMarkedForDestroy()) world().Destroy(ball->gameObject());
    }
    // The balls just destroyed still count until the frame ends, so the delayed check is needed
    // here, not a direct count.
    WaitAndCheckAllBallsGone();
    return true;
}

engine::Routine GameStateManager::CheckAllBallsGone() {
    PendingCheck pending(pendingChecks_);
    co_await engine::WaitForSeconds{kBallsGoneCheckDelay};
    // Several checks may be pending at once. The first to succeed changes the state, and the state
    // test then stops the others from starting another wave.
    if (CountBalls() == 0 && currentGameState == GameState::WaitingForBallsToEscape)
        SetGameState(GameState::SpawnEnemies);
}

void GameStateManager::PlayGameOverSound() {
    auto* source = GetComponent<engine::AudioSource>();
    // Without an audio source or a clip the game still ends, only silently.
    if (source && gameOverClip) source->PlayOneShot(gameOverClip);
}

void GameStateManager::EndGame() {
    if (engine::GameObject* panel = world().FindWithTag("ScorePanel")) world().events().Emit<ScorePanelDue>({}, {*panel});
    PlayGameOverSound();
    world().events().Emit<GameOver>({}, {});
}

} // namespace bulwark
