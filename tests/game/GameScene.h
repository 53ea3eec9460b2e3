#pragma once
// A minimal game scene in a TestWorld: state machine, field (block and pickup templates
// with the components the field needs) and optionally the score manager. Balls are
// stand-ins that register with the state machine the way real balls do.
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CompositeCollider2D.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/TextLabel.h"
#include "game/BonusBallBlock.h"
#include "game/EnemyBlock.h"
#include "game/FieldManager.h"
#include "game/GameStateManager.h"
#include "game/ObjectOnField.h"
#include "game/Player_Fortress.h"
#include "game/ScoreManager.h"
#include "tests/TestWorld.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bulwark::test {

struct TestBall : engine::Component {
    void Awake() override { if (auto* gsm = world().Instance<GameStateManager>()) gsm->RegisterBall(*this); }
    void OnDestroy() override { if (auto* gsm = world().Instance<GameStateManager>()) gsm->UnregisterBall(*this); }
};

// physics: a box that the field's merged shape takes in.
inline engine::Prefab BlockTemplate(bool physics = false) {
    return {"Block", [physics](engine::GameObject& o) {
                if (physics) o.AddComponent<engine::BoxCollider2D>().usedByComposite = true;
                auto& block = o.AddComponent<EnemyBlock>();
                o.AddComponent<ObjectOnField>();
                block.healthTextMesh = &o.AddComponent<engine::TextLabel>();
                auto& danger = o.world().CreateObject("Danger", &o);
                danger.AddComponent<engine::ShapeRenderer>();
                block.dangerColorObj = &danger;
            }};
}

inline engine::Prefab PickupTemplate() {
    return {"Pickup", [](engine::GameObject& o) {
                o.AddComponent<BonusBallBlock>();
                o.AddComponent<ObjectOnField>();
            }};
}

struct GameScene {
    struct Options {
        bool withScore = false;
        bool withField = true;
        GameStateManager::GameState startState = GameStateManager::GameState::ChooseDirection;
        int dangerColorCount = 4;
        bool withAudio = false;  // a silent audio system and sources on the manager and the field
        bool withPhysics = false;  // a merged shape on the field, boxes on the blocks
        std::uint64_t seed = 1;    // the run's, so the game's rules stream
        // Runs on the world's store before anything wakes: what earlier runs left there.
        std::function<void(engine::PreferenceStore&)> stored;
    };

    TestWorld t;
    GameStateManager* gsm = nullptr;
    FieldManager* field = nullptr;
    ScoreManager* score = nullptr;
    engine::AudioSystem* audio = nullptr;

    GameScene() : GameScene(Options{}) {}
    explicit GameScene(const Options& options) {
        if (options.stored) options.stored(t.world.prefs());
        if (options.withAudio) audio = &t.world.AddSystem<engine::AudioSystem>(engine::AudioMode::None);
        t.world.random().SetRunSeed(options.seed);
        {
            engine::World::BuildScope scope(t.world);
            auto& g = t.world.CreateObject("GameStateManager");
            gsm = &g.AddComponent<GameStateManager>();
            gsm->currentGameState = options.startState;
            if (options.withAudio) g.AddComponent<engine::AudioSource>();
            if (options.withField) {
                auto& f = t.world.CreateObject("Field");
                f.SetTag("FieldManager");
                field = &f.AddComponent<FieldManager>();
                field->enemyPrefab = BlockTemplate(options.withPhysics);
                if (options.withPhysics) f.AddComponent<engine::CompositeCollider2D>();
                field->bonusBallPrefab = PickupTemplate();
                if (options.withAudio) f.AddComponent<engine::AudioSource>();
                for (int i = 0; i < options.dangerColorCount; ++i)
                    field->dangerColors.push_back(engine::Color(static_cast<float>(i), 0, 0));
            }
            if (options.withScore) score = &t.world.CreateObject("Score").AddComponent<ScoreManager>();
        }
        t.Frames(1);  // Start: the field builds its grid and fills its border
    }

    static std::shared_ptr<engine::AudioClip> Clip(const char* name) {
        return engine::AudioClip::FromFloat(name, 1, 48000, std::vector<float>(4800, 0.25f));
    }

    // A bare fortress (no cannon, camera or label): the field and its pickups reach it
    // through its Instance.
    Player_Fortress& AddFortress() { return t.world.CreateObject("Fortress").AddComponent<Player_Fortress>(); }

    TestBall& AddBall(engine::Vec3 at = {0, 0, 0}) {
        auto& o = t.world.CreateObject("Ball");
        o.transform().SetPosition(at);
        return o.AddComponent<TestBall>();
    }

    // What a real ball does when it enters a "Border" zone.
    void BallReachesBorder(TestBall& ball) {
        if (gsm->CountBalls() <= 4) gsm->WaitAndCheckAllBallsGone();
        t.world.Destroy(ball.gameObject());
    }

    // Takes every block and pickup off the field (their cells empty at once).
    void ClearField() {
        std::vector<engine::GameObject*> all;
        for (auto& r : field->allBricks)
            if (r) all.push_back(r.Get());
        for (auto* o : all) field->RemoveBrick(*o);
        t.Frames(1);
    }

    engine::GameObject* At(int x, int y) const { return field->GetField(x, y)->Occupant(); }

    int CountWithHealth(int maxHealth) const {
        int n = 0;
        for (auto& r : field->allBricks)
            if (auto* o = r.Get())
                if (auto* b = o->GetComponent<EnemyBlock>(); b && b->maxHealth == maxHealth) ++n;
        return n;
    }
    static const std::string& Label(engine::GameObject* block) {
        return block->GetComponent<EnemyBlock>()->healthTextMesh->text();
    }
    // Colours are (index, 0, 0): the red channel names the entry shown.
    static float ColourIndex(engine::GameObject* block) {
        return block->GetComponent<EnemyBlock>()->dangerColorObj->GetComponent<engine::ShapeRenderer>()->color.r;
    }

    int CountPickups() const {
        int n = 0;
        for (auto& r : field->allBricks)
            if (auto* o = r.Get(); o && o->GetComponent<BonusBallBlock>()) ++n;
        return n;
    }
};

} // namespace bulwark::test
