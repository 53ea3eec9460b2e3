/*
 * Decides whether a recording can be reproduced. The version for bytes parses them and passes on
 * to the one for a Replay, which turns away recordings that cannot be judged before it builds a
 * World. It then steps a ReplayPlayer and the World together until the frames run out or the two
 * part, and reads the verdict from the player.
 */
#include "content/replay/ReplayVerifier.h"

#include "content/Scenes.h"
#include "content/Systems.h"
#include "content/replay/ReplayPlayer.h"
#include "engine/World.h"

namespace bulwark::content {

ReplayVerdict VerifyReplay(std::span<const std::uint8_t> bytes) {
    ReplayReading reading = ReadReplay(bytes);
    if (!reading.ok) {
        ReplayVerdict v;
        v.reason = "unreadable replay: " + reading.error;
        return v;
    }
    return VerifyReplay(reading.replay);
}

ReplayVerdict VerifyReplay(const Replay& replay) {
    ReplayVerdict v;
    v.recordedScore = replay.finalScore;
    if (replay.gameVersion != BULWARK_VERSION) {
        v.reason = "recorded by game version " + replay.gameVersion + ", this is " + BULWARK_VERSION;
        return v;
    }
    if (replay.resumed) {
        v.reason = "not a whole game: it was resumed from a saved game";
        return v;
    }
    if (!replay.finished) {
        v.reason = "the recorded game did not reach its end";
        return v;
    }
    ReplayPlayer player(replay);
    {
        // The World lives in this block alone and is gone before the verdict is filled in; the
        // player outlives it and keeps the result.
        engine::World world;
        InstallSystems(world, nullptr, engine::AudioMode::None);
        RegisterScenes(world);
        // A failed Begin has already diverged, so it is reported below as frame 0.
        if (player.Begin(world)) {
            float dt = 0;
            while (player.Feed(world, dt)) {
                world.Frame(dt);
                player.AfterFrame(world);
            }
        }
    }
    v.score = player.Score();
    v.frames = player.FramesPlayed();
    if (player.Diverged()) {
        v.divergedFrame = player.DivergedFrame();
        v.reason = "diverged at frame " + std::to_string(v.divergedFrame) + ": " + player.Reason();
        return v;
    }
    v.ok = true;
    return v;
}

} // namespace bulwark::content
