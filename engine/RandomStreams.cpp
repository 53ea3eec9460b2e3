/*
 * Reseeds the rules stream for each game from the run seed and a game counter, while presentation
 * is seeded by SetRunSeed alone.
 */
#include "engine/RandomStreams.h"

namespace bulwark::engine {

namespace {
// Presentation's family index: far from any game number a run reaches.
constexpr std::uint64_t kPresentationIndex = ~0ull;
} // namespace

void RandomStreams::SetRunSeed(std::uint64_t seed) {
    runSeed_ = seed;
    gamesStarted_ = 0;
    gameSeed_ = seed;
    rules_.Seed(seed);
    presentation_.Seed(Random::DeriveSeed(seed, kPresentationIndex));
}

std::uint64_t RandomStreams::StartGame() {
    const auto i = static_cast<std::uint64_t>(gamesStarted_++);
    gameSeed_ = i == 0 ? runSeed_ : Random::DeriveSeed(runSeed_, i);
    rules_.Seed(gameSeed_);
    return gameSeed_;
}

// gamesStarted_ stays as it is, so resuming does not change which game StartGame deals next.
void RandomStreams::ResumeGame(std::uint64_t seed, const Random::State& rules) {
    gameSeed_ = seed;
    rules_.SetState(rules);
}

} // namespace bulwark::engine
