/*
 * Keeps the grid of cells around the centre and runs the waves that close in on it. A change to
 * SpawnEnemies starts a routine that raises enemyLives, moves the objects inward and tests the
 * zone at the centre; it then sets either GameOver or, after filling border cells,
 * ChooseDirection. Each spawned object is entered twice: in allBricks, which serves hits and
 * colours, and in its cell, which serves movement and the search for free places. HitBrick passes
 * a hit to the block or pickup, which comes back through RemoveBrick when it is used up.
 */
#include "game/FieldManager.h"

#include "common/ShuffleArray.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/CompositeCollider2D.h"
#include "game/BonusBallBlock.h"
#include "game/EnemyBlock.h"
#include "game/GameStateManager.h"
#include "game/ObjectOnField.h"
#include "game/Player_Fortress.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace bulwark {

using engine::GameObject;
using engine::Ref;
using engine::Vec3;
using State = GameStateManager::GameState;

// --- start-up ---

void FieldManager::Awake() { world().ClaimScene(*this); }

void FieldManager::Start() {
    world().ClaimScene(*this);
    allBricks.clear();
    allBricks.reserve(512);
    myAudio = Ref<engine::AudioSource>(GetComponent<engine::AudioSource>());
    // One negative size replaces both. Zero is accepted and gives a single column or row.
    if (xBlockCount < 0 || yBlockCount < 0) {
        engine::Log::Error("FieldManager: negative grid size " + std::to_string(xBlockCount) + " x " +
                           std::to_string(yBlockCount) + "; using 7 x 10");
        xBlockCount = 7;
        yBlockCount = 10;
    }
    // enemyLives becomes the health of new blocks, and a block given less than 1 would run its
    // death inside SetHealth, while it is still being spawned.
    if (enemyLives < 1) {
        engine::Log::Error("FieldManager: enemyLives " + std::to_string(enemyLives) + " is below 1; using 1");
        enemyLives = 1;
    }
    SetupFields();
    if (fillBorderAtStart) FillBorderWithObjects();
    // The filled field slides in during the first aim: the shape is built when the first
    // volley needs it, not in every step of the slide.
    if (GameStateManager* gsm = world().Instance<GameStateManager>())
        SetColliderAutoRebuild(gsm->currentGameState == State::Shooting ||
                               gsm->currentGameState == State::WaitingForBallsToEscape);
    else
        SetColliderAutoRebuild(false);
    started_ = true;
    Listen();
}

void FieldManager::OnEnable() {
    if (started_) Listen();  // from Start on: the grid must be there first
}

void FieldManager::OnDisable() { stateChanged_.Disconnect(); }

void FieldManager::Listen() {
    // The handler captures this, so the connection is kept in stateChanged_ for OnDisable to cut.
    stateChanged_ = world().events().Connect<GameStateChanged>([this](const GameStateChanged&) { OnGameStateChanged(); });
}

GameStateManager* FieldManager::Manager() const { return world().Instance<GameStateManager>(); }

// --- grid ---

void FieldManager::SetupFields() {
    // The grid keeps this size; later changes of the settings do not rebuild it.
    gridX_ = xBlockCount;
    gridY_ = yBlockCount;
    // Coordinates run from minus the size to plus the size with 0 between: 7 x 10 gives 15 columns
    // of 21 cells, 315 in all.
    const int w = 2 * gridX_ + 1, h = 2 * gridY_ + 1;
    cells_.clear();
    // The full reservation is required, not just faster: allFields and allFieldsArray hold
    // pointers into cells_, and growth during the loop would move the cells and leave those
    // pointers dangling.
    cells_.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    allFields.clear();
    allFieldsArray.assign(static_cast<std::size_t>(w), std::vector<FieldPosition*>(static_cast<std::size_t>(h), nullptr));
    for (int x = -gridX_; x <= gridX_; ++x) {
        for (int y = -gridY_; y <= gridY_; ++y) {
            cells_.emplace_back(x, y, nullptr);
            FieldPosition* cell = &cells_.back();
            allFields.push_back(cell);
            allFieldsArray[static_cast<std::size_t>(x + gridX_)][static_cast<std::size_t>(y + gridY_)] = cell;
        }
    }
}

// Returns null outside the grid, which callers use as their bounds check. With gridX_ 7, x = -7 is
// index 0 and x = 7 is index 14; x = 8 gives 15 and is refused.
FieldPosition* FieldManager::GetField(int x, int y) const {
    const int i = x + gridX_, j = y + gridY_;
    if (i < 0 || j < 0 || i >= static_cast<int>(allFieldsArray.size())) return nullptr;
    const auto& column = allFieldsArray[static_cast<std::size_t>(i)];
    if (j >= static_cast<int>(column.size())) return nullptr;
    return column[static_cast<std::size_t>(j)];
}

bool FieldManager::PositionIsOnBorder(int x, int y) const {
    return x == -xBlockCount || x == xBlockCount || y == -yBlockCount || y == yBlockCount;
}
bool FieldManager::PositionIsOnBorder(const FieldPosition& p) const { return PositionIsOnBorder(p.fieldX, p.fieldY); }

bool FieldManager::PositionInSaveZone(int x, int y) const {
    // A square that includes its edge: a saveZoneSize of 1 covers the 3 x 3 cells around the
    // centre.
    return std::abs(x) <= saveZoneSize && std::abs(y) <= saveZoneSize;
}
bool FieldManager::PositionInSaveZone(const FieldPosition& p) const { return PositionInSaveZone(p.fieldX, p.fieldY); }

// One step outside the border cell. On a 7 x 10 grid (7, 3) gives (8, 3) and the corner (7, 10)
// gives (7, 11); an inner cell gives its own position.
Vec3 FieldManager::GetOuterBorderPositionOfField(const FieldPosition& p) const {
    Vec3 v(static_cast<float>(p.fieldX), static_cast<float>(p.fieldY), 0.0f);
    // At a corner the vertical rule wins: objects enter from above or below.
    if (p.fieldY == -yBlockCount) v.y -= 1;
    else if (p.fieldY == yBlockCount) v.y += 1;
    else if (p.fieldX == -xBlockCount) v.x -= 1;
    else if (p.fieldX == xBlockCount) v.x += 1;
    return v;
}

void FieldManager::PlaceObjectOnField(int x, int y, GameObject* obj) {
    if (FieldPosition* cell = GetField(x, y)) cell->objectOnField = Ref<GameObject>(obj);
}

// --- state changes and the spawn phase ---

void FieldManager::SetColliderAutoRebuild(bool automatic) {
    auto* shape = GetComponent<engine::CompositeCollider2D>();
    if (!shape) return;
    using Generation = engine::CompositeCollider2D::GenerationType;
    if (automatic) {
        // Balls are about to fly: the shape must match the field now (rebuilt only when
        // something moved since it was last built), then follow each destroyed block.
        shape->GenerateGeometryIfChanged();
        shape->SetGenerationType(Generation::Synchronous);
    } else {
        shape->SetGenerationType(Generation::Manual);  // sliding objects cost nothing
    }
}

void FieldManager::OnGameStateChanged() {
    GameStateManager* gsm = Manager();
    if (!gsm) return;
    const State state = gsm->currentGameState;
    // Runs on every state change, ahead of the early return, so that leaving the shooting states
    // also switches the rebuilding off.
    SetColliderAutoRebuild(state == State::Shooting || state == State::WaitingForBallsToEscape);
    if (state != State::SpawnEnemies) return;
    StartRoutine(HandleSpawningPhase());  // its first step raises enemyLives at once
    // This sees the count already raised: coming from 3 it is 4 here, and the bonus balls are
    // lost.
    if (enemyLives > 3)
        if (auto* fortress = world().Instance<Player_Fortress>()) fortress->LoseBonusBalls();
}

// The k...At constants are times from the start of the phase, so each wait is the difference from
// the time already reached. The state is checked again after each wait, because it may have
// changed meanwhile.
engine::Routine FieldManager::HandleSpawningPhase() {
    ++enemyLives;
    // Runs beside this routine, so its own pause does not shift the times below.
    StartRoutine(MoveBricksCloserEnum());
    co_await engine::WaitForSeconds{kSaveZoneTestAt};
    // The phase quits when the game is over by now: a second change to SpawnEnemies (the
    // development key, or a check that lands twice) runs a second phase, and if that one
    // ended the game, this one would otherwise go on to bring in a wave and set
    // ChooseDirection under the score panel - a finished game playable again.
    auto over = [this] {
        GameStateManager* gsm = Manager();
        return gsm && gsm->currentGameState == State::GameOver;
    };
    if (over()) co_return;
    if (AnyBlockInDangerZone()) {
        co_await engine::WaitForSeconds{kGameOverAt - kSaveZoneTestAt};
        if (over()) co_return;
        if (GameStateManager* gsm = Manager()) gsm->SetGameState(State::GameOver);
        co_return;
    }
    co_await engine::WaitForSeconds{kNextWaveAt - kSaveZoneTestAt};
    if (over()) co_return;
    FillBorderWithSomeObjects();
    // Colour depends on enemyLives as well as health, so blocks of earlier waves need a new one.
    // With 5 colours, a block of health 5 has index 0 while enemyLives is 5 and index 1 once it is
    // 6.
    UpdateDangerColors();
    // Comes last, so that aiming opens on a field whose new wave is already placed and coloured.
    if (GameStateManager* gsm = Manager()) gsm->SetGameState(State::ChooseDirection);
}

void FieldManager::MoveBricksCloser() { StartRoutine(MoveBricksCloserEnum()); }

void FieldManager::HandOver(int x, int y, int toX, int toY) {
    FieldPosition* from = GetField(x, y);
    FieldPosition* to = GetField(toX, toY);
    // A step that would leave the grid is dropped.
    if (from && to) from->MoveObjectAway(*to);
}

engine::Routine FieldManager::MoveBricksCloserEnum() {
    // Each pass works from the centre line outward, so a line of objects moves as a whole.
    for (int y = -1; y >= -gridY_; --y)
        for (int x = -gridX_; x <= gridX_; ++x) HandOver(x, y, x, y + 1);
    // Row 1 goes to 0 before row 2 goes to 1. In the opposite order an object handed from 3 to 2
    // would be picked up again at 2, and so on to the centre in one pass.
    for (int y = 1; y <= gridY_; ++y)
        for (int x = -gridX_; x <= gridX_; ++x) HandOver(x, y, x, y - 1);
    co_await engine::WaitForSeconds{kHorizontalStepAt};
    // Works on the cells as the vertical step left them: an object at (3, 4) can go to (3, 3) and
    // then to (2, 3). Column 0 has no horizontal step, as row 0 has no vertical one.
    for (int x = -1; x >= -gridX_; --x)
        for (int y = -gridY_; y <= gridY_; ++y) HandOver(x, y, x + 1, y);
    for (int x = 1; x <= gridX_; ++x)
        for (int y = -gridY_; y <= gridY_; ++y) HandOver(x, y, x - 1, y);
}

bool FieldManager::AnyBlockInDangerZone() const {
    for (const FieldPosition* cell : allFields)
        if (PositionInSaveZone(*cell) && !cell->IsEmpty()) return true;
    return false;
}

// --- fills and spawns ---

void FieldManager::EnterOverBorder(GameObject& obj, const FieldPosition& cell) {
    // The object was spawned on its cell and is already entered there; only its visible position
    // starts outside, from where ObjectOnField is given the cell as its target.
    obj.transform().SetPosition(GetOuterBorderPositionOfField(cell));
    if (auto* slide = obj.GetComponent<ObjectOnField>()) slide->SetMovePosition(cell.fieldX, cell.fieldY);
}

void FieldManager::FillBorderWithObjects() {
    for (FieldPosition* cell : allFields) {
        if (!cell->IsEmpty() || !PositionIsOnBorder(*cell)) continue;
        if (GameObject* block = SpawnEnemyOnPosition(cell->fieldX, cell->fieldY)) EnterOverBorder(*block, *cell);
    }
}

void FieldManager::FillBorderWithSomeObjects() {
    // Shuffling the whole list and taking the first free border cells gives a random choice
    // without repeats. Only the order of the pointers changes; GetField reads allFieldsArray and
    // is not affected.
    ShuffleArray::ShuffleList(world().rules(), allFields);
    int placed = 0;
    for (std::size_t i = 0; i < allFields.size() && placed < maxNewObjectsInWave; ++i) {
        FieldPosition& cell = *allFields[i];
        if (!cell.IsEmpty() || !PositionIsOnBorder(cell)) continue;
        GameObject* block = SpawnEnemyOnPosition(cell.fieldX, cell.fieldY);
        if (!block) break;  // no template: logged once per call is enough
        EnterOverBorder(*block, cell);
        ++placed;
    }
    // Pickups come while enemyLives is below 4, and after that at 4, 7, 10 and so on; at 5 and 6
    // there are none.
    if (!(enemyLives < 4 || enemyLives % 3 == 1)) return;
    placed = 0;
    // Starts again at the front of the same shuffled list. The cells just given a block are no
    // longer empty, so blocks have first choice and pickups take what is left.
    for (std::size_t i = 0; i < allFields.size() && placed < maxNewBonusBallPrefabsInWave; ++i) {
        FieldPosition& cell = *allFields[i];
        if (!cell.IsEmpty() || !PositionIsOnBorder(cell)) continue;
        GameObject* pickup = SpawnBonusBallOnField(cell);
        if (!pickup) break;
        EnterOverBorder(*pickup, cell);
        ++placed;
    }
}

void FieldManager::FillWholeFieldWithEnemies() {
    // These blocks appear directly on their cells, without the entry from outside the border.
    for (int x = -xBlockCount; x <= xBlockCount; ++x)
        for (int y = -yBlockCount; y <= yBlockCount; ++y)
            if (!PositionInSaveZone(x, y)) SpawnEnemyOnPosition(x, y);
}

GameObject* FieldManager::SpawnEnemyOnPosition(int x, int y) {
    return SpawnOnField(enemyPrefab, "no block template (enemyPrefab); no block spawned", x, y, true);
}

GameObject* FieldManager::SpawnRandomObjectOnField(const FieldPosition& p) { return SpawnEnemyOnPosition(p.fieldX, p.fieldY); }
GameObject* FieldManager::SpawnRandomObjectOnField(int x, int y) { return SpawnEnemyOnPosition(x, y); }

GameObject* FieldManager::SpawnBonusBallOnField(const FieldPosition& p) { return SpawnBonusBallOnField(p.fieldX, p.fieldY); }

GameObject* FieldManager::SpawnBonusBallOnField(int x, int y) {
    return SpawnOnField(bonusBallPrefab, "no pickup template (bonusBallPrefab); no pickup spawned", x, y, false);
}

GameObject* FieldManager::SpawnOnField(const engine::Prefab& prefab, const char* missing, int x, int y, bool block) {
    // A null return tells the fill loops to stop, so a missing template does not log once for each
    // cell.
    if (!prefab) {
        engine::Log::Error(std::string("FieldManager: ") + missing);
        return nullptr;
    }
    GameObject& clone = world().Instantiate(prefab, Vec3(static_cast<float>(x), static_cast<float>(y), 0.0f));
    clone.SetParent(&gameObject(), true);
    // A new block gets the current enemyLives as its health, which keeps health within
    // 1..enemyLives, the range GetStrengthIndex expects.
    if (block)
        if (auto* enemy = clone.GetComponent<EnemyBlock>()) enemy->SetHealth(enemyLives);
    // Appending keeps allBricks in order of creation, which decides ties in HitBrick.
    allBricks.emplace_back(&clone);
    PlaceObjectOnField(x, y, &clone);
    return &clone;
}

// --- blocks and hits ---

int FieldManager::GetStrengthIndex(int n, int health) const {
    if (n <= 0) return 0;
    // Index 0 stands for the strongest. With 10 entries and enemyLives 3, health 3 gives 7 and
    // health 1 gives 9, so early waves use the end of the table. With 4 entries and enemyLives 9,
    // health 9 gives 0, health 7 gives 2, and health 6 or less stays at 3.
    const int index = enemyLives < n ? n - health : std::min(enemyLives - health, n - 1);
    // Outside the table only when a block's health broke the 1..enemyLives rule.
    return std::clamp(index, 0, n - 1);
}

engine::Color FieldManager::GetDangerColor(int health) const {
    if (dangerColors.empty()) {
        // Asked for every block on every recolouring, so the error is logged only the first time.
        if (!warnedNoColors_) engine::Log::Error("FieldManager: dangerColors is empty; blocks stay white");
        warnedNoColors_ = true;
        return engine::Color{};
    }
    return dangerColors[static_cast<std::size_t>(GetStrengthIndex(static_cast<int>(dangerColors.size()), health))];
}

void FieldManager::UpdateDangerColors() {
    for (const auto& ref : allBricks) {
        GameObject* brick = ref.Get();
        if (!brick) continue;
        if (auto* block = brick->GetComponent<EnemyBlock>()) block->UpdateDangerColor(GetDangerColor(block->health));
    }
}

void FieldManager::HitBrick(engine::Vec2 position) {
    GameObject* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const auto& ref : allBricks) {
        GameObject* brick = ref.Get();
        // RemoveBrick unlists its brick at once; the mark catches those destroyed by another way,
        // which must not absorb a hit.
        if (!brick || brick->IsMarkedForDestroy()) continue;
        const Vec3 p = brick->transform().position();
        const float dx = p.x - position.x, dy = p.y - position.y;
        // Squared distances order the same way as distances, so no root is needed. There is no
        // upper limit: the nearest brick takes the hit however far away it is.
        const float d = dx * dx + dy * dy;
        if (d < best) {  // strictly nearer: among equals the earliest created wins
            best = d;
            nearest = brick;
        }
    }
    if (!nearest) return;
    if (auto* block = nearest->GetComponent<EnemyBlock>()) {
        // Must come before RemoveHealth, so that the sound matches the strength the ball struck:
        // the last hit on a block plays for health 1, not 0.
        PlayHitSound(block->health);
        block->RemoveHealth(1);
    }
    // The object can still be used after a fatal hit, since destruction waits for the end of the
    // frame.
    if (auto* pickup = nearest->GetComponent<BonusBallBlock>()) pickup->HitBallBlock();
}

void FieldManager::RemoveBrick(GameObject& brick) {
    auto it = std::find_if(allBricks.begin(), allBricks.end(), [&brick](const Ref<GameObject>& r) { return r.Get() == &brick; });
    // Erasing changes allBricks, so nothing may call this while looping over the list; HitBrick
    // finishes its search first. A brick that is not listed is still destroyed.
    if (it != allBricks.end()) allBricks.erase(it);
    world().Destroy(brick);
}

void FieldManager::PlayHitSound(int health) {
    engine::AudioSource* source = myAudio.Get();
    if (!source || blockHitClips.empty()) return;
    // Uses the same index as the colours, so blockHitClips also runs from strongest to weakest.
    const auto& clip = blockHitClips[static_cast<std::size_t>(GetStrengthIndex(static_cast<int>(blockHitClips.size()), health))];
    if (clip) source->PlayOneShot(clip);
}

// --- every frame ---

void FieldManager::Update() {
    // Development keys; for a player they would be cheats.
    if (!world().config().developmentRun) return;
    // Adds objects at the current enemyLives without moving the field, whereas S asks for the
    // whole spawn phase.
    if (input().KeyDown(engine::Key::Space)) FillBorderWithSomeObjects();
    if (input().KeyDown(engine::Key::S)) {
        if (GameStateManager* gsm = Manager()) gsm->SetGameState(State::SpawnEnemies);
    }
}

} // namespace bulwark
