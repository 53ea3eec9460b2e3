#pragma once
// The state of the running game and the one place where it changes.
//
// SetGameState: score check -> store -> listeners -> time scale (left alone for
// WaitingForBallsToEscape; speed-up countdown reset for Shooting) -> EndGame for GameOver.
// While a volley flies the scale grows by addToTimeScale every speedChangeTime scaled
// seconds, up to maxTimeScale (the game's cap, well below the engine's 100: above ~10 a
// volley is over in a blink and every frame runs dozens of physics steps).
//
// A volley always ends. Balls start all-balls-gone checks when they leave; besides, in
// WaitingForBallsToEscape, whenever no ball exists and no check is pending, the manager
// starts one itself (five or more balls leaving in one frame, a ball removed by a
// DeathLine), and a ball that has flown far outside the field is destroyed. In Shooting
// the volley's routine is watched the same way (VolleyStarted): when it has ended
// without moving the game on (its object was switched off or destroyed mid-volley), the
// game moves to WaitingForBallsToEscape for the balls already out.
//
// RecallBalls (the recall button, the R key) calls a volley home: in Shooting the balls
// still to leave are not fired; the flying ones are removed at once; then the turn moves
// on exactly as when the last ball leaves through the border (an all-balls-gone check,
// then SpawnEnemies). Points already scored stay.
//
// Balls register themselves with their world's manager (RegisterBall in Awake); a
// registered ball counts until its destruction takes effect at the end of the frame.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bulwark {

namespace engine {
class AudioClip;
}

class GameStateManager : public engine::Component {
public:
    enum class GameState : std::int32_t {
        SpawnEnemies = 0,
        ChooseDirection = 1,
        Shooting = 2,
        WaitingForBallsToEscape = 3,
        GameOver = 4,
    };


    // An all-balls-gone check looks again this long (scaled) after it starts, so a ball
    // that is only between frames or leaving through a border is not missed.
    static constexpr float kBallsGoneCheckDelay = 0.3f;

    // settings
    GameState currentGameState = GameState::SpawnEnemies;  // the scene's starting state
    float speedChangeTime = 5.0f;
    float addToTimeScale = 1.0f;
    float normalTimeScale = 1.0f;
    float maxTimeScale = 10.0f;
    // A ball this far outside the grid (in cells, either axis) has escaped every zone.
    float ballEscapeMargin = 10.0f;
    std::shared_ptr<engine::AudioClip> gameOverClip;

    void SetGameState(GameState state);
    // The routine that fires the current Shooting state's balls, on `shooter`. Ignored
    // outside Shooting; forgotten at the next state change.
    void VolleyStarted(engine::Component& shooter, engine::RoutineHandle volley);
    void WaitAndCheckAllBallsGone();
    // False, and nothing changes, outside Shooting and WaitingForBallsToEscape.
    bool RecallBalls();
    void EndGame();

    // Balls that exist: registered and not yet freed, on active objects.
    int CountBalls() const;
    int PendingBallChecks() const { return pendingChecks_; }

    void RegisterBall(engine::Component& ball);
    void UnregisterBall(engine::Component& ball);

    void Awake() override;
    void Update() override;

private:
    float currentSpeedTime = 5.0f;
    engine::Routine CheckAllBallsGone();
    void DestroyEscapedBalls();
    void Speedup();
    void PlayGameOverSound();

    void WatchVolley();

    int pendingChecks_ = 0;
    bool watchingVolley_ = false;
    engine::Ref<engine::Component> volleyShooter_;
    engine::RoutineHandle volley_;
    std::vector<engine::Ref<engine::Component>> balls_;
};

const char* ToString(GameStateManager::GameState state);

// Announced on the World's dispatcher. Every SetGameState, after the state is stored.
struct GameStateChanged {
    using Owner = GameStateManager;
    GameStateManager::GameState state;
};
// EndGame, in this order: the object tagged "ScorePanel" is due to slide in (told only
// when the scene has one) ...
struct ScorePanelDue {
    using Owner = GameStateManager;
    engine::GameObject& panel;
};
// ... the game-over sound plays, then the end-of-game decisions of later subsystems
// (the interstitial unless the rate prompt takes the moment) listen here.
struct GameOver {
    using Owner = GameStateManager;
};

} // namespace bulwark
