/*
 * Checks Player_Ball in two ways: its velocity guard as a plain function, and whole balls flying
 * through the physics system. The flights cover a hit on the field's merged shape, which must cost
 * one block one health, balls leaving through a Border trigger, which start the checks that end
 * the volley, and contacts that must have no effect. Balls here get their velocity directly and
 * not from a cannon, so a test puts the manager in WaitingForBallsToEscape itself when the end of
 * the turn or a hit matters.
 */
#include "engine/Log.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/CompositeCollider2D.h"
#include "engine/physics/PhysicsSystem2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/Player_Ball.h"
#include "tests/game/GameScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace bulwark;
using bulwark::test::GameScene;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using State = GameStateManager::GameState;

namespace {

// Both the launch speed given to the guard and the speed of the balls made here, so the guard has
// nothing to correct in a straight free flight except the direction.
constexpr float kLaunch = 12.0f;

// Without gravity or spin the path stays predictable. Continuous detection matters at this speed:
// a ball covers 0.2 units in a sixtieth of a second, more than its radius of 0.15.
Player_Ball& MakeBall(engine::World& w, Vec2 at, Vec2 velocity) {
    engine::World::BuildScope scope(w);
    GameObject& o = w.CreateObject("Ball");
    o.transform().SetPosition({at, 0});
    auto& body = o.AddComponent<engine::Rigidbody2D>();
    body.gravityScale = 0;
    body.freezeRotation = true;
    body.collisionDetectionMode = engine::CollisionDetectionMode2D::Continuous;
    body.SetVelocity(velocity);
    auto& circle = o.AddComponent<engine::CircleCollider2D>();
    circle.radius = 0.15f;
    circle.sharedMaterial = {0, 1, 0};
    return o.AddComponent<Player_Ball>();
}

// Both the tag and the trigger flag count: the trigger lets the ball pass in without bouncing, and
// the tag tells the ball that it has left.
GameObject& MakeBorder(engine::World& w, Vec2 centre, Vec2 size) {
    engine::World::BuildScope scope(w);
    GameObject& o = w.CreateObject("Border");
    o.SetTag("Border");
    o.transform().SetPosition({centre, 0});
    auto& box = o.AddComponent<engine::BoxCollider2D>();
    box.size = size;
    box.isTrigger = true;
    return o;
}

} // namespace

// The limits passed are half and one and a half times the launch speed of 12. A speed of 8 is
// kept, 3 and 24 go back to 12 along the same line. A direction on an axis is turned one degree
// off it, to about 11.998 along and 0.209 across, and a ball at rest takes the outward direction
// first.
TEST(PlayerBallTest, StuckGuardRestoresSpeedAndTurnsBallsOffTheAxes) {
    const float c = std::cos(engine::kDegToRad) * kLaunch, s = std::sin(engine::kDegToRad) * kLaunch;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Vec2 v, want;
    };
    const Case cases[] = {
        {"a free diagonal is left alone", {7.2f, -9.6f}, {7.2f, -9.6f}},
        {"somewhat slower is left alone", {4.8f, 6.4f}, {4.8f, 6.4f}},
        {"much slower gets its speed back", {1.8f, 2.4f}, {7.2f, 9.6f}},
        {"much faster is slowed to it", {-14.4f, 19.2f}, {-7.2f, 9.6f}},
        {"at rest it heads outward", {0, 0}, {s, c}},
        {"along +x turns up a degree", {kLaunch, 0}, {c, s}},
        {"along -x keeps its side", {-kLaunch, -0.01f}, {-c, -s}},
        {"along -y", {0, -kLaunch}, {s, -c}},
        {"slow and on the axis: both", {0, 2}, {s, c}},
    };
    for (const Case& k : cases) {
        const Vec2 got = Player_Ball::GuardVelocity(k.v, kLaunch, 1.0f, 0.5f, 1.5f, {0, 1});
        EXPECT_NEAR(got.x, k.want.x, 1e-3f) << k.what;
        EXPECT_NEAR(got.y, k.want.y, 1e-3f) << k.what;
    }
    // NaN must come back as NaN: a made-up velocity would hide the broken ball from the watchdog.
    const Vec2 bad = Player_Ball::GuardVelocity({nan, 1}, kLaunch, 1.0f, 0.5f, 1.5f, {0, 1});
    EXPECT_TRUE(std::isnan(bad.x)) << "a broken velocity is left to the escape watchdog";
    EXPECT_EQ(Player_Ball::GuardVelocity({3, 0}, 0, 1.0f, 0.5f, 1.5f, {0, 1}), Vec2(3, 0)) << "not launched yet";
}

TEST(PlayerBallTest, HitOnTheMergedShapeGoesToTheNearestBlock) {
    GameScene s;  // 15 x 21 field, its whole border filled with blocks of health 1
    engine::World& w = s.t.world;
    s.field->enemyLives = 3;
    GameObject& fieldObject = s.field->gameObject();
    // The scene was built without physics, so its blocks get their boxes here. Health 3 lets a hit
    // show as 2 while the block survives, and a double hit would show as 1.
    for (auto& r : s.field->allBricks) {
        GameObject* b = r.Get();
        b->AddComponent<engine::BoxCollider2D>().SetUsedByComposite(true);
        b->GetComponent<EnemyBlock>()->SetHealth(3);
    }
    fieldObject.AddComponent<engine::CompositeCollider2D>();
    s.t.RunFor(1.5f);  // the blocks have slid in from outside the border
    s.gsm->SetGameState(State::WaitingForBallsToEscape);
    s.t.Frames(1);

    // Toward the right wall, a little above the centre row: the wall's face at x 6.5 is
    // met at y 0.27: the merged shape names no block, the field credits the nearest, (7, 0).
    MakeBall(w, {0, 0}, {kLaunch, 0.5f});
    GameObject* target = s.At(7, 0);
    ASSERT_NE(target, nullptr);
    // Stops at the first damage. The ball needs a little over half a second for the 6.5 units, so
    // 60 frames are ample.
    for (int i = 0; i < 60 && target->GetComponent<EnemyBlock>()->health == 3; ++i) s.t.Frames(1);
    EXPECT_EQ(target->GetComponent<EnemyBlock>()->health, 2);
    int hit = 0;
    // Adds 1 for each block below its starting health, which also catches damage credited to a
    // neighbour.
    for (auto& r : s.field->allBricks) hit += r->GetComponent<EnemyBlock>()->health < 3;
    EXPECT_EQ(hit, 1) << "one contact, one hit";
}

TEST(PlayerBallTest, LastFourBallsThroughTheBorderEachStartACheckAndTheLastEndsTheVolley) {
    GameScene::Options o;
    o.withField = false;
    o.startState = State::WaitingForBallsToEscape;
    GameScene s(o);
    engine::World& w = s.t.world;
    engine::LogCapture log;
    // The near face is at x 9. Starts 0.6 apart at 12 units a second put 0.05 s, three frames,
    // between arrivals.
    MakeBorder(w, {10, 0}, {2, 40});
    // Five balls at different distances from the zone leave one after another, three
    // frames apart: all of them within the 0.3 s a check waits.
    for (int i = 0; i < 5; ++i) MakeBall(w, {-0.6f * static_cast<float>(i), static_cast<float>(i)}, {kLaunch, 0});
    s.t.Frames(1);
    EXPECT_EQ(s.gsm->CountBalls(), 5);

    std::vector<int> checksWhenLeaving;
    int balls = 5;
    for (int frame = 0; frame < 240 && s.gsm->currentGameState == State::WaitingForBallsToEscape; ++frame) {
        // Taken before the frame, so the difference is what that frame's ball added. No earlier
        // check runs out meanwhile, as the balls are all gone within 0.2 s.
        const int pendingBefore = s.gsm->PendingBallChecks();
        s.t.Frames(1);
        if (s.gsm->CountBalls() < balls) {
            balls = s.gsm->CountBalls();
            checksWhenLeaving.push_back(s.gsm->PendingBallChecks() - pendingBefore);
        }
    }
    // The first ball still sees five and starts nothing; the others see 4, 3, 2 and 1.
    EXPECT_EQ(checksWhenLeaving, (std::vector<int>{0, 1, 1, 1, 1}));
    EXPECT_EQ(log.Count("Ball reached border"), 5);
    EXPECT_EQ(s.gsm->currentGameState, State::SpawnEnemies);
}

TEST(PlayerBallTest, ContactsWithOtherBodiesAndOtherTriggersChangeNothing) {
    GameScene::Options o;
    o.startState = State::WaitingForBallsToEscape;
    GameScene s(o);
    engine::World& w = s.t.world;
    engine::LogCapture log;
    GameObject& wall = w.CreateObject("Wall");
    wall.transform().SetPosition({3, 0, 0});
    wall.AddComponent<engine::BoxCollider2D>();  // solid, untagged
    GameObject& zone = MakeBorder(w, {-3, 0}, {1, 1});
    // Still a trigger, but no longer tagged as a border, so the tag alone decides.
    zone.SetTag("Untagged");
    MakeBall(w, {0, 0}, {kLaunch, 0});
    // At y 0.5 the ball's circle overlaps the upper edge of the zone, which reaches from -0.5 to
    // 0.5.
    MakeBall(w, {0, 0.5f}, {-kLaunch, 0});
    int healthBefore = 0;
    for (auto& r : s.field->allBricks) healthBefore += r->GetComponent<EnemyBlock>()->health;
    // Half a second is six units of travel, twice the distance to the centre of the wall or the
    // zone.
    s.t.Frames(30);
    int healthAfter = 0;
    for (auto& r : s.field->allBricks) healthAfter += r->GetComponent<EnemyBlock>()->health;
    EXPECT_EQ(healthAfter, healthBefore);
    EXPECT_EQ(log.Count("Ball reached border"), 0);
    EXPECT_EQ(s.gsm->CountBalls(), 2);
}
