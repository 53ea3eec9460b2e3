/*
 * Saves the game whenever a turn ends and carries a loaded save into a newly built scene. Continue
 * fills pending_, PrepareResume adjusts the scene while it is built, and Restore consumes
 * pending_; in between, its presence marks the coming game as a resumed one. Two event connections
 * drive the rest: state changes write or erase the save, and scene loads erase it when nothing is
 * pending.
 */
#include "content/game/GameSaver.h"

#include "content/game/GameScene.h"
#include "content/game/ResumeGame.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "game/FieldManager.h"
#include "game/GameStateManager.h"
#include "game/TimeManager.h"

namespace bulwark::content {

using State = GameStateManager::GameState;

void GameSaver::Awake() {
    if (!world().ClaimPersistent(*this)) return;
    owner_ = true;
}

SaveStore& GameSaver::store() {
    if (!store_) {
        const auto& dir = world().config().dataDir;
        store_ = std::make_unique<SaveStore>(dir.empty() ? std::filesystem::path() : dir / SaveStore::kFileName);
    }
    return *store_;
}

void GameSaver::OnEnable() {
    if (!owner_) return;
    stateChanged_ = world().events().Connect<GameStateChanged>(
        [this](const GameStateChanged& e) { OnStateChanged(static_cast<int>(e.state)); });
    // Restore must not have run before this event for a resumed game: with pending_ already
    // cleared, its save would be erased.
    sceneLoaded_ = world().events().Connect<engine::SceneLoaded>([this](const engine::SceneLoaded& e) {
        // A game begun afresh gives up the one saved before.
        if (e.name == kGameScene && !pending_) store().Erase();
    });
}

void GameSaver::OnDisable() {
    stateChanged_.Disconnect();
    sceneLoaded_.Disconnect();
}

bool GameSaver::HasSavedGame() { return owner_ && store().Load().has_value(); }

bool GameSaver::Continue() {
    if (!owner_) return false;
    pending_ = store().Load();
    if (!pending_) return false;
    world().LoadScene(kGameScene);
    return true;
}

bool GameSaver::PrepareResume(FieldManager& field, TimeManager& time) {
    if (!pending_) return false;
    // The saved field takes the border's place; Restore fills the border itself if the save
    // doesn't fit.
    field.fillBorderAtStart = false;
    // Play goes on where it stood: no frozen first turn, and the physics steps fall on
    // the frames they fell on before.
    time.startTimeScale = pending_->clock.timeScale;
    time.hasMadeInput = true;
    world().time().SetClock(pending_->clock);
    world().CreateObject("ResumeGame").AddComponent<ResumeGame>();
    return true;
}

void GameSaver::Restore() {
    if (!pending_) return;
    const SavedGame game = std::move(*pending_);
    // Moving out of an optional leaves it engaged, so it needs the reset; otherwise the next game
    // scene would count as resumed too.
    pending_.reset();
    // Recording the manager in game_ keeps SaveAtEndOfFrame from restarting the count: a game
    // resumed at turn 12 is next saved as 13.
    game_ = resumed_ = world().Instance<GameStateManager>();
    std::string why;
    if (RestoreGame(world(), game, why)) {
        turn_ = game.turn;
        engine::Log::Info("saved game: resumed at turn " + std::to_string(game.turn) + ", score " +
                          std::to_string(game.score));
        return;
    }
    engine::Log::Error("saved game: cannot be resumed (" + why + "); a new game starts instead");
    store().Erase();
    resumed_ = nullptr;
    turn_ = 1;
    if (auto* field = world().Instance<FieldManager>()) field->FillBorderWithObjects();
}

bool GameSaver::CurrentGameResumed() const {
    const GameStateManager* gsm = world().Instance<GameStateManager>();
    // The null check matters: without a manager, a null resumed_ would compare equal and report a
    // resumed game.
    return pending_ || (gsm && gsm == resumed_);
}

void GameSaver::OnStateChanged(int state) {
    if (state == static_cast<int>(State::GameOver)) {
        store().Erase();
        return;
    }
    if (state == static_cast<int>(State::ChooseDirection)) StartRoutine(SaveAtEndOfFrame());
}

engine::Routine GameSaver::SaveAtEndOfFrame() {
    // The state change arrives in mid-frame; waiting lets the rest of the frame's work finish
    // before the capture.
    co_await engine::EndOfFrame{};
    const GameStateManager* gsm = world().Instance<GameStateManager>();
    // A different manager means a new game. Its count restarts at 1, and since the increment comes
    // first, its first save says turn 2.
    if (gsm != game_) {
        game_ = gsm;
        turn_ = 1;
    }
    std::optional<SavedGame> game = CaptureGame(world());
    if (!game) co_return;
    game->turn = ++turn_;
    store().Write(*game);
}

} // namespace bulwark::content
