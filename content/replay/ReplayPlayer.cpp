/*
 * Drives a World through a recorded game and notes the first place where it goes another way.
 * Begin must succeed first; then the caller repeats Feed, the world's own frame and AfterFrame, in
 * that order. next_ counts the frames fed and checkpoint_ the checkpoints met, so both walk the
 * recording side by side. Diverge stores the frame and the reason, after which Feed refuses and
 * AfterFrame does nothing.
 */
#include "content/replay/ReplayPlayer.h"

#include "content/game/GameScene.h"
#include "content/replay/ReplayRecorder.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UISystem.h"
#include "game/GameStateManager.h"
#include "game/Player_Fortress.h"
#include "game/ScoreManager.h"
#include "services/RateAppPanelManager.h"

namespace bulwark::content {

namespace {
std::string Describe(const ReplayCheckpoint& c) {
    return std::string(ToString(static_cast<GameStateManager::GameState>(c.state))) + ", score " +
           std::to_string(c.score) + ", field " + std::to_string(c.signature);
}
} // namespace

bool ReplayPlayer::Begin(engine::World& world) {
    if (replay_.resumed) {
        Diverge(0, "not a whole game: it was resumed from a saved game and begins there");
        return false;
    }
    // Seed, clock and preferences go in before the scene loads, so that whatever its objects read
    // as they wake is already the recording's.
    world.random().SetRunSeed(replay_.rulesSeed);
    world.time().SetClock(replay_.clock);
    if (replay_.start)
        for (const auto& [key, value] : replay_.start->preferences) world.prefs().SetInt(key, value);
    // The bonus is read when the fortress wakes: what the recording had.
    world.prefs().SetInt(Player_Fortress::kBallBonusKey, replay_.ballBonus ? 1 : 0);
    if (!world.LoadSceneNow(kGameScene)) {
        Diverge(0, "this build has no game scene");
        return false;
    }
    // The rate prompt comes up when it did in the recording, or not at all.
    if (replay_.start)
        if (RateAppPanelManager* rate = world.Instance<RateAppPanelManager>()) {
            // Recorded as time still to go, so it is added to the recorded clock: a check 2.5
            // ahead on a clock at 100 is due at 102.5.
            const std::optional<double> in = replay_.start->rateCheckIn;
            rate->SetLaunchCheckDue(in ? std::optional<double>(replay_.clock.time + *in) : std::nullopt);
        }
    // Taken after the load, so the state the game begins in does not count as a change.
    if (const GameStateManager* gsm = world.Instance<GameStateManager>())
        lastState_ = static_cast<int>(gsm->currentGameState);
    return true;
}

bool ReplayPlayer::Feed(engine::World& world, float& dt) {
    if (Done()) return false;
    // next_ moves on before the frame is played, so AfterFrame sees 1 after the first frame, the
    // same count the recorder puts in its checkpoints.
    const ReplayFrame& f = replay_.frames[next_++];
    world.input().Restore(f.input);
    // The recorder stores 0 by 0 when it had no renderer; the screen size is then left alone.
    if (f.screen.x > 0 && f.screen.y > 0) {
        if (auto* renderer = world.GetSystem<engine::Renderer>()) renderer->SetScreenSize(f.screen);
        if (auto* ui = world.GetSystem<engine::UISystem>()) ui->SetScreenSize(f.screen);
    }
    dt = f.dt;
    return true;
}

void ReplayPlayer::AfterFrame(engine::World& world) {
    if (diverged_) return;
    const auto frames = static_cast<std::uint32_t>(next_);
    const ReplayCheckpoint light = ReplayRecorder::StateAndScore(world, frames);
    score_ = light.score;
    const bool changed = static_cast<int>(light.state) != lastState_;
    lastState_ = light.state;
    const ReplayCheckpoint* due = checkpoint_ < replay_.checkpoints.size() ? &replay_.checkpoints[checkpoint_] : nullptr;
    if (due && due->frame == frames) {
        ++checkpoint_;
        const ReplayCheckpoint now = ReplayRecorder::Checkpoint(world, frames);
        if (!(now == *due)) Diverge(frames, "recorded " + Describe(*due) + "; played " + Describe(now));
    } else if (changed) {
        Diverge(frames, "the game moved to " + Describe(ReplayRecorder::Checkpoint(world, frames)) +
                            " where the recording did not");
    }
    // The end is judged once, after the last frame: a checkpoint still waiting is reported before
    // the score is compared.
    if (diverged_ || !Done()) return;
    if (checkpoint_ < replay_.checkpoints.size())
        Diverge(frames, "the frames ran out before the recording's end at frame " +
                            std::to_string(replay_.checkpoints[checkpoint_].frame));
    else if (replay_.finished && score_ != replay_.finalScore)
        Diverge(frames, "final score " + std::to_string(score_) + ", recorded " + std::to_string(replay_.finalScore));
}

void ReplayPlayer::Diverge(long frame, std::string reason) {
    diverged_ = true;
    divergedFrame_ = frame;
    reason_ = std::move(reason);
}

} // namespace bulwark::content
