#pragma once
// Plays a Replay back in a World: Begin seeds the rules stream, sets the ball bonus and
// the recorded start's preferences (in the World's store, which a playback keeps in
// memory), loads the "Game" scene and puts the launch's rate check where the recording
// had it; then, frame by frame, Feed puts the recorded input and screen size in place
// and gives the recorded time step, and AfterFrame compares the game with the
// recording's checkpoints. A playback diverges at the first frame where the state,
// score or field differs, where the state changes without a checkpoint, or when the
// frames run out before the recorded end.
#include "common/ReplayFile.h"

#include <string>

namespace bulwark::engine {
class World;
}

namespace bulwark::content {

class ReplayPlayer {
public:
    explicit ReplayPlayer(Replay replay) : replay_(std::move(replay)) {}

    bool Begin(engine::World& world);
    // False once every frame is played or the playback has diverged.
    bool Feed(engine::World& world, float& dt);
    void AfterFrame(engine::World& world);

    bool Done() const { return next_ >= replay_.frames.size() || diverged_; }
    bool Diverged() const { return diverged_; }
    // Frames of the game played when it diverged (1 = the first frame), -1 when it did not.
    long DivergedFrame() const { return divergedFrame_; }
    const std::string& Reason() const { return reason_; }
    int Score() const { return score_; }
    long FramesPlayed() const { return static_cast<long>(next_); }
    const Replay& replay() const { return replay_; }

private:
    void Diverge(long frame, std::string reason);

    Replay replay_;
    std::size_t next_ = 0;       // the next frame to feed
    std::size_t checkpoint_ = 0;  // the next checkpoint to meet
    int lastState_ = -1;
    bool diverged_ = false;
    long divergedFrame_ = -1;
    std::string reason_;
    int score_ = 0;
};

} // namespace bulwark::content
