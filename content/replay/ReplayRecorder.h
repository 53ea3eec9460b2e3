#pragma once
// Records the game in play as a Replay (common/ReplayFile.h): its rules seed and ball
// bonus when it begins, then every frame's time step, screen size and input, and a
// checkpoint at every change of the game's state. The frame loop calls BeforeFrame once
// the frame's input is in place and AfterFrame after World::Frame. A game begins with a
// new GameStateManager in the "Game" scene and ends at GameOver; a game left before its
// end is dropped (Current() still shows it until then). A game resumed from a save is
// recorded from there on and marked resumed: its beginning is in no recording. What the
// player's data folder gives the game at its start goes with it (StartOf), so a fresh
// folder plays it the same.
//
// Checkpoint() is the one measure of a game's state that recording and playback compare.
#include "common/ReplayFile.h"

#include <optional>

namespace bulwark {
class GameStateManager;
}

namespace bulwark::engine {
class World;
}

namespace bulwark::content {

class ReplayRecorder {
public:
    void BeforeFrame(engine::World& world, float dt);
    void AfterFrame(engine::World& world);

    // The game being recorded, nullptr when none.
    const Replay* Current() const { return recording_ ? &current_ : nullptr; }
    // A game that has ended since the last call, handed over once.
    std::optional<Replay> TakeFinished();

    // The game's state, score and a signature of the field and the fortress, after
    // `frames` frames of the game.
    static ReplayCheckpoint Checkpoint(engine::World& world, std::uint32_t frames);
    // The same without the signature (0), which a playback needs only where a
    // checkpoint is due: the field's walk was a twelfth of a verification's time.
    static ReplayCheckpoint StateAndScore(engine::World& world, std::uint32_t frames);
    // What the game in the world begins on that the data folder decides: the rate
    // prompt's preferences and when the launch's check is still to come.
    static ReplayStart StartOf(engine::World& world);
    // The screen that pointer positions are pixels of: the renderer's.
    static engine::IVec2 ScreenSize(engine::World& world);

private:
    bool recording_ = false;
    const GameStateManager* gsm_ = nullptr;  // compared, never followed
    int lastState_ = -1;
    Replay current_;
    std::optional<Replay> finished_;
};

} // namespace bulwark::content
