#pragma once
// A World's two random streams.
//  rules:        waves, pickups, shuffles: anything that decides the game. Seeded afresh
//                for every game (StartGame) and recorded in replays, so the same seed
//                gives the same game whatever the frame rate, the sound or the screen.
//  presentation: pitch, particles, decorations, promotion order. Nothing the outcome of
//                a game depends on may draw from it; it is seeded once per run.
//
// Game 0 of a run is seeded with the run seed itself, so `--seed S` and a replay's seed
// name that game's board; game i > 0 with Random::DeriveSeed(runSeed, i).
#include "engine/Random.h"

#include <cstdint>

namespace bulwark::engine {

class RandomStreams {
public:
    explicit RandomStreams(std::uint64_t runSeed = 0) { SetRunSeed(runSeed); }

    // Starts a new run: presentation reseeded, the next game is game 0 again.
    void SetRunSeed(std::uint64_t seed);
    std::uint64_t runSeed() const { return runSeed_; }

    // Seeds the rules for the next game of the run and returns that game's seed.
    std::uint64_t StartGame();
    // Goes on with a game that began with `seed` from a stored rules state (a saved game).
    void ResumeGame(std::uint64_t seed, const Random::State& rules);
    // The next StartGame starts game `index` of the run: a World that plays one game of
    // a run (parallel autoplay) deals the rules that game has in a run played in one World.
    void SetNextGame(int index) { gamesStarted_ = index < 0 ? 0 : index; }
    // The seed the rules' stream last started a game with.
    std::uint64_t gameSeed() const { return gameSeed_; }
    int gamesStarted() const { return gamesStarted_; }

    Random& rules() { return rules_; }
    Random& presentation() { return presentation_; }

private:
    std::uint64_t runSeed_ = 0;
    std::uint64_t gameSeed_ = 0;
    int gamesStarted_ = 0;
    Random rules_;
    Random presentation_;
};

} // namespace bulwark::engine
