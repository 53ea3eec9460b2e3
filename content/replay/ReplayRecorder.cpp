/*
 * Turns the game being played into a Replay, one frame at a time. BeforeFrame notices a new game
 * by its GameStateManager's address, fills in what the game began with and appends the frame about
 * to run. AfterFrame adds a checkpoint when that frame changed the state and, at GameOver, moves
 * the replay to finished_, where it waits for TakeFinished. gsm_ stays set when a recording stops,
 * which keeps the rest of the same game from being taken for a new one.
 */
#include "content/replay/ReplayRecorder.h"

#include "content/game/GameSaver.h"
#include "content/game/GameScene.h"
#include "engine/GameObject.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/render/Renderer.h"
#include "game/BonusBallBlock.h"
#include "game/EnemyBlock.h"
#include "game/FieldManager.h"
#include "game/FieldPosition.h"
#include "game/GameStateManager.h"
#include "game/Player_Fortress.h"
#include "game/ScoreManager.h"
#include "services/RateAppPanelManager.h"

namespace bulwark::content {

namespace {
// FNV-1a over the value's eight bytes, lowest first. The shifts pick the bytes, so the result does
// not depend on the machine's byte order; -1 mixes in eight 0xFF bytes.
void Mix(std::uint32_t& h, std::int64_t v) {
    for (int i = 0; i < 8; ++i) h = (h ^ static_cast<std::uint8_t>(v >> (8 * i))) * 16777619u;
}
} // namespace

ReplayStart ReplayRecorder::StartOf(engine::World& world) {
    ReplayStart start;
    for (const char* key : RateAppPanelManager::kCheckKeys) start.preferences[key] = world.prefs().GetInt(key, 0);
    // Kept as time still to go, not as a clock reading: due at 12.5 with the clock at 10 gives
    // 2.5. It is not set when no check is due.
    if (const RateAppPanelManager* rate = world.Instance<RateAppPanelManager>())
        if (const std::optional<double> due = rate->LaunchCheckDue()) start.rateCheckIn = *due - world.time().timeExact();
    return start;
}

engine::IVec2 ReplayRecorder::ScreenSize(engine::World& world) {
    const auto* renderer = world.GetSystem<engine::Renderer>();
    return renderer ? renderer->ScreenSize() : engine::IVec2{0, 0};
}

// A world without a GameStateManager counts as state 0.
ReplayCheckpoint ReplayRecorder::StateAndScore(engine::World& world, std::uint32_t frames) {
    ReplayCheckpoint c;
    c.frame = frames;
    const GameStateManager* gsm = world.Instance<GameStateManager>();
    c.state = gsm ? static_cast<std::uint8_t>(gsm->currentGameState) : 0;
    if (const ScoreManager* score = world.Instance<ScoreManager>()) c.score = score->score;
    return c;
}

ReplayCheckpoint ReplayRecorder::Checkpoint(engine::World& world, std::uint32_t frames) {
    ReplayCheckpoint c = StateAndScore(world, frames);
    // The hash depends on the order of the values as well as on the values. Changing what is mixed
    // in, or when, makes the signatures of existing recordings differ.
    std::uint32_t h = 2166136261u;
    if (const FieldManager* field = world.Instance<FieldManager>()) {
        Mix(h, field->enemyLives);
        // Grid order, not allFields: that list is the waves' shuffle.
        for (const auto& column : field->allFieldsArray)
            for (const FieldPosition* cell : column) {
                const engine::GameObject* o = cell ? cell->Occupant() : nullptr;
                if (!o) continue;
                // The place goes in with the block, so the same block on another cell gives
                // another signature: fieldX 3 and fieldY 5 mix in 197. Places stay distinct while
                // fieldY is 0 to 63.
                Mix(h, cell->fieldX * 64 + cell->fieldY);
                // A block counts by its health, a bonus ball as -1; another occupant adds just its
                // place.
                if (const auto* block = o->GetComponent<EnemyBlock>()) Mix(h, block->health);
                else if (o->GetComponent<BonusBallBlock>()) Mix(h, -1);
            }
    }
    if (const Player_Fortress* fortress = world.Instance<Player_Fortress>()) Mix(h, fortress->ballCount);
    c.signature = h;
    return c;
}

void ReplayRecorder::BeforeFrame(engine::World& world, float dt) {
    const GameStateManager* gsm = world.Instance<GameStateManager>();
    if (world.activeSceneName() != kGameScene) gsm = nullptr;
    if (gsm != gsm_) {
        gsm_ = gsm;
        recording_ = gsm != nullptr;
        current_ = Replay{};
        lastState_ = -1;
        if (recording_) {
            current_.gameVersion = BULWARK_VERSION;
            current_.rulesSeed = world.random().gameSeed();
            current_.clock = world.time().clock();
            const Player_Fortress* fortress = world.Instance<Player_Fortress>();
            // What the game took, not what is stored: a daily game leaves a held bonus be.
            current_.ballBonus = fortress && fortress->ExtraBallsGained();
            const GameSaver* saver = world.Instance<GameSaver>();
            current_.resumed = saver && saver->CurrentGameResumed();
            current_.start = StartOf(world);
            lastState_ = static_cast<int>(gsm->currentGameState);
        }
    }
    if (!recording_) return;
    if (current_.frames.size() >= Replay::kMaxFrames) {
        recording_ = false;  // longer than a replay may be: not kept
        return;
    }
    // Appended before the frame runs, so the size AfterFrame writes into a checkpoint already
    // counts it.
    current_.frames.push_back({dt, ScreenSize(world), world.input().Snapshot()});
}

void ReplayRecorder::AfterFrame(engine::World& world) {
    if (!recording_) return;
    const GameStateManager* gsm = world.Instance<GameStateManager>();
    if (gsm != gsm_) return;  // gone: the next BeforeFrame drops the game
    const int state = static_cast<int>(gsm->currentGameState);
    if (state == lastState_) return;
    lastState_ = state;
    current_.checkpoints.push_back(Checkpoint(world, static_cast<std::uint32_t>(current_.frames.size())));
    if (gsm->currentGameState != GameStateManager::GameState::GameOver) return;
    current_.finished = true;
    current_.finalScore = current_.checkpoints.back().score;
    finished_ = std::move(current_);
    current_ = Replay{};
    recording_ = false;
}

std::optional<Replay> ReplayRecorder::TakeFinished() {
    // Moving from an optional leaves it engaged, so the reset is what makes a second call return
    // nothing.
    std::optional<Replay> r = std::move(finished_);
    finished_.reset();
    return r;
}

} // namespace bulwark::content
