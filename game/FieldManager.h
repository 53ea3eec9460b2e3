#pragma once
// The field: a grid of (2 xBlockCount + 1) x (2 yBlockCount + 1) cells centred on the
// fortress, cell (x, y) at world point (x, y, 0). It owns the cell records (a flat list
// that waves shuffle, and a by-coordinates array into the same records), every block and
// pickup on the field (allBricks, in creation order), the waves and the advance between
// volleys, and the crediting of ball hits to the nearest object.
//
// Start-up (Start): Instance, the grid, a block on every border cell, and the listener
// on GameStateManager's state changes. A spawn phase, started by the change to
// SpawnEnemies: enemyLives + 1 and the vertical step at once, the horizontal step at
// 1.1 s, the save-zone test at 1.5 s, then GameOver at 2.5 s or a new wave at 2.0 s.
// The merged collision shape of the field's object rebuilds itself only while balls fly
// (Shooting, WaitingForBallsToEscape) and stays as it was while objects slide.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Prefab.h"
#include "engine/Routine.h"
#include "engine/Signal.h"
#include "game/FieldPosition.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bulwark {

class GameStateManager;

namespace engine {
class AudioClip;
class AudioSource;
} // namespace engine

class FieldManager : public engine::Component {
public:

    // The spawn phase, in scaled seconds from the change to SpawnEnemies. The vertical
    // step of the advance comes at once, the horizontal one at kHorizontalStepAt; the
    // save-zone test waits until both have been made.
    static constexpr float kHorizontalStepAt = 1.1f;
    static constexpr float kSaveZoneTestAt = 1.5f;
    // A full save zone ends the game a second after the test: time to see what reached it.
    static constexpr float kGameOverAt = 2.5f;
    // Otherwise the next wave enters half a second after the test, once the slides end.
    static constexpr float kNextWaveAt = 2.0f;

    // settings
    std::int32_t xBlockCount = 7;
    std::int32_t yBlockCount = 10;
    std::int32_t saveZoneSize = 2;
    std::int32_t enemyLives = 1;
    engine::Prefab enemyPrefab;
    engine::Prefab bonusBallPrefab;
    std::int32_t maxNewObjectsInWave = 20;
    std::int32_t maxNewBonusBallPrefabsInWave = 1;
    // False for a resumed game: its objects come from the save, not a filled border.
    bool fillBorderAtStart = true;
    std::vector<engine::Color> dangerColors;                  // strongest first
    std::vector<std::shared_ptr<engine::AudioClip>> blockHitClips;  // strongest first

    // runtime
    std::vector<FieldPosition*> allFields;                   // every cell once; shuffled by waves
    std::vector<std::vector<FieldPosition*>> allFieldsArray;  // [x + xBlockCount][y + yBlockCount]
    std::vector<engine::Ref<engine::GameObject>> allBricks;

    // --- grid ---
    void SetupFields();
    bool PositionIsOnBorder(const FieldPosition& fieldPos) const;
    bool PositionIsOnBorder(int x, int y) const;
    bool PositionInSaveZone(const FieldPosition& fieldPos) const;
    bool PositionInSaveZone(int x, int y) const;
    engine::Vec3 GetOuterBorderPositionOfField(const FieldPosition& fieldPos) const;
    void PlaceObjectOnField(int x, int y, engine::GameObject* obj);
    // The cell at (x, y), or null outside the grid.
    FieldPosition* GetField(int x, int y) const;

    // --- waves and advance ---
    void OnGameStateChanged();
    engine::Routine HandleSpawningPhase();
    engine::Routine MoveBricksCloserEnum();
    void MoveBricksCloser();
    bool AnyBlockInDangerZone() const;
    void FillBorderWithObjects();
    void FillBorderWithSomeObjects();
    void FillWholeFieldWithEnemies();
    engine::GameObject* SpawnEnemyOnPosition(int x, int y);
    engine::GameObject* SpawnRandomObjectOnField(const FieldPosition& fieldPos);
    engine::GameObject* SpawnRandomObjectOnField(int x, int y);
    engine::GameObject* SpawnBonusBallOnField(const FieldPosition& field);
    engine::GameObject* SpawnBonusBallOnField(int x, int y);

    // --- blocks and hits ---
    void HitBrick(engine::Vec2 position);
    void RemoveBrick(engine::GameObject& brick);
    // Index into a table of n entries for a block with this health: absolute while
    // enemyLives < n (health 1 -> n - 1), relative to the wave from then on (full
    // strength -> 0, n - 1 or more below -> n - 1). Clamped into the table.
    int GetStrengthIndex(int n, int health) const;
    engine::Color GetDangerColor(int health) const;
    void UpdateDangerColors();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Ref<engine::AudioSource> myAudio;  // the field object's own
    GameStateManager* Manager() const;
    void Listen();
    void SetColliderAutoRebuild(bool automatic);
    void PlayHitSound(int health);
    void HandOver(int x, int y, int toX, int toY);
    void EnterOverBorder(engine::GameObject& obj, const FieldPosition& cell);
    // Clones prefab into cell (x, y) under the field; a block (`block`) gets enemyLives
    // as its health. Without a template: `missing` is logged and nothing spawned.
    engine::GameObject* SpawnOnField(const engine::Prefab& prefab, const char* missing, int x, int y, bool block);

    int gridX_ = 0, gridY_ = 0;         // the size the grid was built with
    std::vector<FieldPosition> cells_;  // the records allFields and allFieldsArray point into
    engine::ScopedConnection stateChanged_;
    bool started_ = false;
    mutable bool warnedNoColors_ = false;
};

} // namespace bulwark
