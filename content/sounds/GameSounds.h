#pragma once
// Every sound the game plays, synthesised at start-up (no sound files ship with it).
//
// Get() makes the effects at once (a few milliseconds); each music track is a deferred
// clip whose length is known at once and whose samples are made when first needed, or
// ahead on a worker thread (menu music first) once PrepareMusicInBackground() is called.
// A run that mixes no sound never makes them. All of it is deterministic.
//
// Levels: effects peak at about -3 dBFS (the click lower), music at -8 dBFS.
#include "content/sounds/MusicSynth.h"
#include "engine/audio/AudioClip.h"

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bulwark::content {

struct GameSounds {
    static const GameSounds& Get();

    // Weakest block first; each one a pentatonic step lower than the one before.
    std::vector<std::shared_ptr<engine::AudioClip>> blockHits;
    std::shared_ptr<engine::AudioClip> shot, pickup, gameOver, buttonClick;
    std::vector<std::shared_ptr<engine::AudioClip>> menuTracks, gameTracks;

    // The hit sound for a block with this many hits left: 1 is the weakest tier, and each
    // doubling of the strength goes one tier deeper.
    const std::shared_ptr<engine::AudioClip>& BlockHit(int strength) const;

    static std::vector<SongPlan> MenuPlans();
    static std::vector<SongPlan> GamePlans();

    // With `musicInBackground` false the tracks are made only when first used.
    explicit GameSounds(bool musicInBackground = true);
    ~GameSounds();
    GameSounds(const GameSounds&) = delete;
    GameSounds& operator=(const GameSounds&) = delete;

    // Starts making every track on a worker thread; later calls do nothing.
    void PrepareMusicInBackground() const;

private:
    mutable std::once_flag workerStarted_;
    mutable std::thread worker_;
};

} // namespace bulwark::content
