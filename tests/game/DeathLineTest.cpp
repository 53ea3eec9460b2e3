/*
 * Checks that a DeathLine zone destroys whatever enters it, in the 2D and the 3D physics, and
 * stays in place itself. The 2D test also follows the game state, because a volley has to end even
 * when its last ball vanishes in the zone and does not leave through a ball check.
 */
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/BoxTrigger3D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/Rigidbody3D.h"
#include "game/DeathLine.h"
#include "tests/game/GameScene.h"

#include <gtest/gtest.h>

using namespace bulwark;
using bulwark::test::GameScene;
using State = GameStateManager::GameState;

TEST(DeathLineTest, ABallFlyingIntoTheZoneIsDestroyedWithoutACheckAndTheVolleyStillEnds) {
    GameScene::Options o;
    o.withField = false;
    GameScene s(o);
    {
        engine::World::BuildScope scope(s.t.world);
        auto& zone = s.t.world.CreateObject("DeathLine");
        zone.transform().SetPosition({0, 5, 0});
        auto& box = zone.AddComponent<engine::BoxCollider2D>();
        box.isTrigger = true;
        box.size = {10, 1};
        zone.AddComponent<DeathLine>();
    }
    s.gsm->SetGameState(State::Shooting);
    engine::GameObject* ball;
    {
        engine::World::BuildScope scope(s.t.world);
        ball = &s.AddBall({0, 0, 0}).gameObject();
        auto& body = ball->AddComponent<engine::Rigidbody2D>();
        // Without gravity the ball keeps its speed of 10. It touches the zone's lower edge after
        // 4.5 - 0.15 = 4.35 units, at about 0.44 s, within the 60 frames allowed.
        body.gravityScale = 0;
        ball->AddComponent<engine::CircleCollider2D>().radius = 0.15f;
    }
    ball->GetComponent<engine::Rigidbody2D>()->SetVelocity({0, 10});
    s.gsm->SetGameState(State::WaitingForBallsToEscape);
    // The reference turns false once the object is destroyed, which ends the loop. The raw pointer
    // would dangle from then on.
    engine::Ref<engine::GameObject> ref(ball);
    for (int i = 0; i < 60 && ref; ++i) {
        s.t.Frames(1);
        EXPECT_EQ(s.gsm->PendingBallChecks(), 0) << "the zone starts no check";
    }
    EXPECT_FALSE(ref) << "destroyed in the zone";
    EXPECT_NE(s.t.world.Find("DeathLine"), nullptr) << "the zone stays";
    EXPECT_EQ(s.gsm->currentGameState, State::WaitingForBallsToEscape);
    // The volley's end is noticed a moment after the ball has gone, not in the same frame, hence
    // the short wait.
    s.t.RunFor(0.4f);
    EXPECT_EQ(s.gsm->currentGameState, State::SpawnEnemies);
}

// This test adds no GameStateManager, so the zone has to work without one.
TEST(DeathLineTest, ABodyEnteringA3DZoneIsDestroyed) {
    test::TestWorld t;
    {
        engine::World::BuildScope scope(t.world);
        auto& zone = t.world.CreateObject("DeathLine");
        zone.AddComponent<engine::BoxTrigger3D>().size = engine::Vec3(10, 1, 10);
        zone.AddComponent<DeathLine>();
    }
    engine::GameObject* body;
    {
        engine::World::BuildScope scope(t.world);
        body = &t.world.CreateObject("Falling");
        // The body's underside starts at 2.75 and the zone's top is at 0.5. At 9.81 m/s² that fall
        // takes about 0.68 s, well inside the 1.5 s run.
        body->transform().SetPosition({0, 3, 0});
        body->AddComponent<engine::Rigidbody3D>();
        body->AddComponent<engine::Collider3D>().size = engine::Vec3(0.5f);
    }
    engine::Ref<engine::GameObject> ref(body);
    t.RunFor(1.5f);
    EXPECT_FALSE(ref);
    EXPECT_NE(t.world.Find("DeathLine"), nullptr);
}
