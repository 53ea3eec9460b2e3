/*
 * Copies a running game out of the world into a plain record, judges such a record, and builds the
 * game back from one. Capture reads the counts from the scene's managers, then ties each brick to
 * its cell. Restoring goes the other way: it has Check pass the record and compares the grid sizes
 * before it writes anything, since the writes index straight into the field's arrays. Cells travel
 * as single numbers that both directions work out from the same column height.
 */
#include "content/game/SavedGame.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "game/BonusBallBlock.h"
#include "game/EnemyBlock.h"
#include "game/FieldManager.h"
#include "game/FieldPosition.h"
#include "game/GameStateManager.h"
#include "game/ObjectOnField.h"
#include "game/Player_Fortress.h"
#include "game/ScoreManager.h"
#include "services/GameTally.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

namespace bulwark::content {

namespace {

// Bounds a game can reach with room to spare; beyond them the record was not made by us.
constexpr std::int32_t kMaxGrid = 100;
constexpr std::int32_t kMaxBalls = 1'000'000;
constexpr float kMaxDistance = 1000.0f;  // from the centre, for positions and targets
constexpr std::size_t kMaxIdLength = 64;

// The comparison is strict, so a coordinate of exactly 1000 or -1000 is refused too.
bool Finite(engine::Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::abs(v.x) < kMaxDistance &&
           std::abs(v.y) < kMaxDistance && std::abs(v.z) < kMaxDistance;
}

} // namespace

// Returns at the first fault found, and the order counts: the grid bounds come first because the
// cell count, the allocation and the object checks rest on them.
std::string SavedGame::Check() const {
    if (gridX < 0 || gridY < 0 || gridX > kMaxGrid || gridY > kMaxGrid) return "the grid size is out of range";
    const std::int32_t height = 2 * gridY + 1;
    // At the largest grid accepted this is 201 * 201 = 40401, which also bounds the vector below.
    const std::int64_t cells = static_cast<std::int64_t>(2 * gridX + 1) * height;
    if (static_cast<std::int64_t>(fieldOrder.size()) != cells) return "the cell list does not cover the grid";
    std::vector<bool> seen(static_cast<std::size_t>(cells), false);
    for (std::int32_t i : fieldOrder) {
        // The list already has as many entries as the grid has cells, so with none out of range
        // and none repeated it names every cell once.
        if (i < 0 || i >= cells || seen[static_cast<std::size_t>(i)]) return "the cell list is not the grid's cells";
        seen[static_cast<std::size_t>(i)] = true;
    }
    if (turn < 1 || score < 0 || streak < 0 || enemyLives < 1 || blocksDestroyed < 0 || longestVolley < 0 ||
        longestVolley > blocksDestroyed)
        return "a count is out of range";
    if (ballCount < 1 || ballCount > kMaxBalls) return "the ball count is out of range";
    // An empty id passes. The cast is needed because isxdigit is undefined for negative char
    // values.
    if (gameId.size() > kMaxIdLength ||
        !std::all_of(gameId.begin(), gameId.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return "the game's id is not one of ours";
    const float q[] = {aim.w, aim.x, aim.y, aim.z};
    float norm = 0;
    for (float v : q) {
        if (!std::isfinite(v)) return "the cannon's rotation is not a number";
        norm += v * v;
    }
    // norm is the squared length: a quaternion of length 1.001 gives about 1.002 and is refused.
    if (std::abs(norm - 1) > 1e-3f) return "the cannon's rotation is not a rotation";
    // The ranges of accumulator and timeScale are tested negated so that NaN, which fails every
    // such comparison, is refused as well.
    if (!std::isfinite(clock.time) || !std::isfinite(clock.unscaledTime) || clock.time < 0 || clock.unscaledTime < 0 ||
        !(clock.accumulator >= 0 && clock.accumulator <= engine::Time::kFixedStep) ||
        !(clock.timeScale >= 0 && clock.timeScale <= engine::Time::kMaxTimeScale))
        return "the clock is out of range";
    if (static_cast<std::int64_t>(objects.size()) > cells) return "more objects than cells";
    std::set<std::pair<std::int32_t, std::int32_t>> taken;
    for (const SavedObject& o : objects) {
        if (o.kind != SavedObject::Kind::Block && o.kind != SavedObject::Kind::Pickup) return "an object of no known kind";
        if (o.x < -gridX || o.x > gridX || o.y < -gridY || o.y > gridY) return "an object outside the grid";
        if (!taken.insert({o.x, o.y}).second) return "two objects in one cell";
        // Pickups skip this test; capture leaves their health at 0.
        if (o.kind == SavedObject::Kind::Block && (o.health < 1 || o.maxHealth < o.health))
            return "a block's health is out of range";
        if (!Finite(o.position) || !Finite(o.target) || !std::isfinite(o.moveT)) return "an object's place is not a number";
    }
    return {};
}

std::optional<SavedGame> CaptureGame(engine::World& world) {
    const GameStateManager* gsm = world.Instance<GameStateManager>();
    FieldManager* field = world.Instance<FieldManager>();
    const Player_Fortress* fortress = world.Instance<Player_Fortress>();
    // Field, fortress and state are required; the score and tally below are optional and leave the
    // record's defaults when absent. turn is not filled in here and stays 1.
    if (!gsm || !field || !fortress || gsm->currentGameState != GameStateManager::GameState::ChooseDirection)
        return std::nullopt;
    SavedGame g;
    g.gameVersion = BULWARK_VERSION;
    g.gameSeed = world.random().gameSeed();
    g.rules = world.rules().state();
    if (const ScoreManager* score = world.Instance<ScoreManager>()) {
        g.score = score->score;
        g.streak = score->currentHighscoreStreak;
        g.board = score->leaderboardID;
        g.gameId = score->gameId;
    }
    if (const GameTally* tally = world.Instance<GameTally>()) {
        g.blocksDestroyed = tally->blocksDestroyed();
        g.longestVolley = tally->longestVolley();
    }
    g.enemyLives = field->enemyLives;
    g.ballCount = fortress->ballCount;
    g.bonusTaken = fortress->ExtraBallsGained();
    // Without a cannon the aim stays the identity rotation, which Check accepts.
    if (const engine::GameObject* cannon = fortress->cannon.Get()) g.aim = cannon->transform().localRotation();
    g.clock = world.time().clock();

    // Half the width, rounded down: 5 columns give gridX 2, so x runs from -2 to 2.
    g.gridX = static_cast<std::int32_t>(field->allFieldsArray.size() / 2);
    g.gridY = field->allFieldsArray.empty() ? 0 : static_cast<std::int32_t>(field->allFieldsArray[0].size() / 2);
    const std::int32_t height = 2 * g.gridY + 1;
    // allBricks sets the order in which objects are saved but does not give their cells, so the
    // occupants are first gathered from the cells.
    std::map<const engine::GameObject*, const FieldPosition*> cellOf;
    g.fieldOrder.reserve(field->allFields.size());
    for (const FieldPosition* cell : field->allFields) {
        // With gridX 2 and gridY 3, height is 7 and cell (-1, 2) becomes (-1 + 2) * 7 + 2 + 3 =
        // 12.
        g.fieldOrder.push_back((cell->fieldX + g.gridX) * height + cell->fieldY + g.gridY);
        if (const engine::GameObject* o = cell->Occupant()) cellOf[o] = cell;
    }
    for (const auto& ref : field->allBricks) {
        const engine::GameObject* o = ref.Get();
        // An object marked for destruction can still be listed; saving it would bring it back on
        // resume.
        if (!o || o->IsMarkedForDestroy()) continue;
        auto it = cellOf.find(o);
        if (it == cellOf.end()) continue;  // off the grid: nothing the game counts
        SavedObject s;
        s.x = it->second->fieldX;
        s.y = it->second->fieldY;
        if (const auto* block = o->GetComponent<EnemyBlock>()) {
            s.health = block->health;
            s.maxHealth = block->maxHealth;
        } else if (o->GetComponent<BonusBallBlock>()) {
            s.kind = SavedObject::Kind::Pickup;
        } else {
            continue;
        }
        s.position = o->transform().localPosition();
        if (const auto* slide = o->GetComponent<ObjectOnField>()) {
            s.target = slide->targetPosition;
            s.moveT = slide->moveT;
        } else {
            // With no slide the object is its own target, and moveT keeps its default of 1.
            s.target = s.position;
        }
        g.objects.push_back(s);
    }
    return g;
}

bool RestoreGame(engine::World& world, const SavedGame& g, std::string& why) {
    FieldManager* field = world.Instance<FieldManager>();
    Player_Fortress* fortress = world.Instance<Player_Fortress>();
    if (!field || !fortress) {
        why = "the scene has no field or no fortress";
        return false;
    }
    // Everything below relies on the record's indices and ranges, so this runs before the first
    // write.
    if (why = g.Check(); !why.empty()) return false;
    // An empty field gives width 0, which no record matches, as 2 * gridX + 1 is at least 1.
    const auto width = static_cast<std::int32_t>(field->allFieldsArray.size());
    const auto height = width ? static_cast<std::int32_t>(field->allFieldsArray[0].size()) : 0;
    if (width != 2 * g.gridX + 1 || height != 2 * g.gridY + 1) {
        why = "saved on a grid of another size";
        return false;
    }
    for (std::size_t i = 0; i < g.fieldOrder.size(); ++i) {
        const std::int32_t at = g.fieldOrder[i];
        // Undoes the index: with height 7, 12 gives column 1 and row 5, cell (-1, 2) again.
        // allFields is overwritten in place, so it must already have an entry for each cell.
        field->allFields[i] = field->allFieldsArray[static_cast<std::size_t>(at / height)][static_cast<std::size_t>(at % height)];
    }
    field->enemyLives = g.enemyLives;
    for (const SavedObject& s : g.objects) {
        engine::GameObject* o = s.kind == SavedObject::Kind::Block ? field->SpawnEnemyOnPosition(s.x, s.y)
                                                                    : field->SpawnBonusBallOnField(s.x, s.y);
        // The remaining objects are still restored and the call still returns true.
        if (!o) continue;  // no template: logged by the field
        if (auto* block = o->GetComponent<EnemyBlock>()) {
            block->maxHealth = s.maxHealth;
            block->health = s.health;
            block->UpdateHealth();
        }
        // Set after spawning, so the saved place and slide replace those the new object came with.
        o->transform().SetLocalPosition(s.position);
        if (auto* slide = o->GetComponent<ObjectOnField>()) {
            slide->targetPosition = s.target;
            slide->moveT = s.moveT;
        }
    }
    // Runs once all blocks have their final cells, health and positions.
    field->UpdateDangerColors();

    fortress->RestoreBalls(g.ballCount, g.bonusTaken);
    if (engine::GameObject* cannon = fortress->cannon.Get()) cannon->transform().SetLocalRotation(g.aim);
    if (ScoreManager* score = world.Instance<ScoreManager>()) {
        score->score = g.score;
        score->currentHighscoreStreak = g.streak;
        score->leaderboardID = g.board;
        // A record without an id leaves the one ScoreManager already has.
        if (!g.gameId.empty()) score->gameId = g.gameId;
        score->UpdateScoreTexts();
    }
    if (GameTally* tally = world.Instance<GameTally>()) tally->Restore(g.blocksDestroyed, g.longestVolley);
    // Comes last, so random numbers drawn during the steps above cannot shift the resumed stream.
    world.random().ResumeGame(g.gameSeed, g.rules);
    return true;
}

} // namespace bulwark::content
