#pragma once
// A game in progress, as it stands when a turn begins (ChooseDirection): everything the
// next waves and the score depend on, so a resumed game goes on as if never left.
// CaptureGame takes it from a World's game scene; RestoreGame puts it into a freshly
// built one (after the field has built its grid, before the first frame of play).
//
// What it holds and why:
// - the field's objects in creation order (the nearest-block rule prefers the earliest)
//   with their cell, health, position and slide, and the cell list in its shuffled order
//   (each wave shuffles the list as it stands);
// - the wave health, the score and highscore streak, the ball count and whether the
//   ball bonus was taken, the cannon's rotation (the keys turn it from where it points);
// - the counts the statistics keep (blocks destroyed, the longest volley so far);
// - the game's id, under which its score and record go to the game service (so a
//   resumed game stays one entry and one game); empty in saves from before ids;
// - the rules' random stream whole and the seed its game began with;
// - the world's clock, so physics steps fall on the same frames as before.
#include "engine/Math.h"
#include "engine/Random.h"
#include "engine/Time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bulwark::engine {
class World;
}

namespace bulwark::content {

struct SavedObject {
    enum class Kind : std::int32_t { Block = 0, Pickup = 1 };
    Kind kind = Kind::Block;
    std::int32_t x = 0, y = 0;  // its cell
    std::int32_t health = 0, maxHealth = 0;  // blocks only
    engine::Vec3 position{0, 0, 0};
    engine::Vec3 target{0, 0, 0};  // where its slide goes
    float moveT = 1;
    bool operator==(const SavedObject&) const = default;
};

struct SavedGame {
    std::string gameVersion;
    std::string gameId;  // empty: saved before games had ids; the resumed game gets a new one
    std::int32_t turn = 1;  // turns begun, this one included
    std::uint64_t gameSeed = 0;
    engine::Random::State rules{};
    std::int32_t score = 0;
    std::int32_t streak = 0;
    std::int32_t blocksDestroyed = 0;  // so far, for the statistics
    std::int32_t longestVolley = 0;
    std::int32_t enemyLives = 1;
    std::int32_t ballCount = 0;
    bool bonusTaken = false;
    engine::Quat aim{1, 0, 0, 0};
    engine::Time::Clock clock;
    std::string board;  // the leaderboard its score goes to
    std::int32_t gridX = 0, gridY = 0;
    // allFields as grid indices ((x + gridX) * (2 gridY + 1) + y + gridY), in list order.
    std::vector<std::int32_t> fieldOrder;
    std::vector<SavedObject> objects;

    // Empty when the record holds together (cells inside the grid, one object a cell,
    // the order a permutation of the grid, numbers in range); otherwise what is wrong.
    std::string Check() const;
};

// The game of `world` at the start of a turn; nothing when no game stands in ChooseDirection.
std::optional<SavedGame> CaptureGame(engine::World& world);
// Puts `game` into the world's game scene, whose field has built its grid and holds no
// objects. False with `why` when the scene does not fit the record (another grid size,
// no field); then nothing of the field has been changed.
bool RestoreGame(engine::World& world, const SavedGame& game, std::string& why);

} // namespace bulwark::content
