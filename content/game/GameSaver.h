#pragma once
// Keeps the game in progress across quits, crashes and kills: a persistent singleton
// (the main menu makes it; a scene loaded straight, a replay's or the verifier's, has
// none and saves nothing) over the SaveStore in the data folder.
//
// - At the end of every frame in which the game's state returned to ChooseDirection,
//   the game is saved (CaptureGame): a quit loses at most the turn under way.
// - GameOver erases the save; so does a new game begun from the menu.
// - Continue reads the save and loads the "Game" scene to resume it: BuildGameScene
//   calls PrepareResume, which sets the clock, keeps the field's border empty and adds a
//   ResumeGame, whose Start puts the saved game into the built scene. A save that turns
//   out not to fit the scene is logged and erased, and that game starts anew.
// - A resumed game's replay is marked as resumed (not a whole game; see ReplayRecorder).
#include "content/game/SaveStore.h"
#include "engine/Component.h"
#include "engine/Signal.h"

#include <memory>
#include <optional>

namespace bulwark {
class FieldManager;
class GameStateManager;
class TimeManager;
} // namespace bulwark

namespace bulwark::content {

class GameSaver : public engine::Component {
public:
    // Whether a readable save is there (an unreadable one is moved aside by asking).
    bool HasSavedGame();
    // Resumes the saved game; false (and nothing loaded) when there is none.
    bool Continue();
    // The game the "Game" scene being built resumes, null when it begins a new one.
    const SavedGame* Pending() const { return pending_ ? &*pending_ : nullptr; }
    // For BuildGameScene: readies a resumed game's scene; false for a new game.
    bool PrepareResume(FieldManager& field, TimeManager& time);
    // For ResumeGame: puts the pending game into the scene.
    void Restore();
    // The game in play was resumed from a save (or is about to be).
    bool CurrentGameResumed() const;
    // The store in the data folder (in memory without one), opened on first use.
    SaveStore& store();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine SaveAtEndOfFrame();
    void OnStateChanged(int state);

    std::unique_ptr<SaveStore> store_;
    std::optional<SavedGame> pending_;
    const GameStateManager* game_ = nullptr;  // the game the turns count for; compared, never followed
    const GameStateManager* resumed_ = nullptr;
    std::int32_t turn_ = 1;
    bool owner_ = false;
    engine::ScopedConnection stateChanged_, sceneLoaded_;
};

} // namespace bulwark::content
