/*
 * Drives PhysicsWorld2D as a ball game would: create bodies, call Step(), then read the events and
 * body state that the step left behind. BallField supplies the common scene: Room() lays out
 * border blocks, TraceUnionOutline() merges them into loops, and SetChainLoops() puts the loops on
 * one body for balls to bounce inside. Events name bodies by userData, so the field and the balls
 * need different values. Tests on triggers, handles, mass, gravity, loop checks and filtering
 * build a bare world instead. Fifty steps make one simulated second.
 */
#include "engine/physics/PhysicsWorld2D.h"

#include "engine/Log.h"
#include "engine/physics/RectUnionOutline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <unordered_map>

namespace bulwark::engine {
namespace {

using Loops = std::vector<std::vector<Vec2>>;

constexpr float kBallRadius = 0.15f;
constexpr std::uint64_t kFieldUser = 1;

// No friction, full restitution and a zero threshold let a ball bounce without loss even at a
// shallow angle: at 2 degrees and speed 12 it meets the floor at only about 0.42.
FixtureDef2D BallFixture() {
    FixtureDef2D f;
    f.friction = 0.0f;
    f.restitution = 1.0f;
    f.restitutionThreshold = 0.0f;
    f.categoryBits = kCategoryBall;
    f.maskBits = kMaskBall;
    return f;
}

// Restitution is 0 here, yet balls must leave the wall at full speed, so the tests rely on the
// ball's 1.0 winning when the two values are combined.
FixtureDef2D WallFixture() {
    FixtureDef2D f;
    f.friction = 0.0f;
    f.restitution = 0.0f;
    return f;
}

// Unit cells on the border of a w x h rectangle of cells whose lower-left cell is at (x0, y0).
std::vector<AxisBox> Room(int x0, int y0, int w, int h) {
    // Centres are 1 apart and half sizes 0.5, so neighbours share a whole side. With w = 22 and h
    // = 6 this gives 52 blocks around a 20 x 4 interior.
    std::vector<AxisBox> boxes;
    for (int x = x0; x < x0 + w; ++x)
        for (int y = y0; y < y0 + h; ++y)
            if (x == x0 || y == y0 || x == x0 + w - 1 || y == y0 + h - 1)
                boxes.push_back({Vec2(float(x), float(y)), Vec2(0.5f)});
    return boxes;
}

// A world with one static body carrying the merged outline of some blocks, and balls.
struct BallField {
    PhysicsWorld2D world;
    BodyId field;
    Loops loops;

    explicit BallField(const std::vector<AxisBox>& blocks) {
        BodyDef2D def;
        def.userData = kFieldUser;
        field = world.CreateBody(def);
        TraceUnionOutline(blocks, loops);
        world.SetChainLoops(field, loops, WallFixture());
    }

    BodyId AddBall(Vec2 position, Vec2 velocity, std::uint64_t user) {
        BodyDef2D def;
        def.type = BodyType::Dynamic;
        def.position = position;
        def.linearVelocity = velocity;
        // Without rotation a bounce cannot turn speed into spin, which would upset the checks on
        // linear speed.
        def.fixedRotation = true;
        def.userData = user;
        const BodyId b = world.CreateBody(def);
        world.AddCircle(b, Vec2(0.0f), kBallRadius, BallFixture());
        return b;
    }
};

// The interior of Room(0, 0, 22, 6) spans x 0.5..20.5 and y 0.5..4.5: floor and ceiling are
// rows of touching unit blocks merged into one outline. A ball reflecting off flat walls keeps
// |vx| and |vy|; a seam would kick it sideways and change both.
TEST(PhysicsWorld2D, BallReflectsOffMergedRowLikeAFlatWallAndKeepsItsSpeed) {
    // Each case runs for 200 simulated seconds. At 2 degrees the ball covers about 2400 sideways
    // and 84 vertically; with 19.7 and 3.7 of free travel for its centre, that is some 121 side
    // hits and 22 on floor or ceiling.
    for (float degrees : {2.0f, 5.0f, 11.0f, 30.0f, 60.0f}) {
        for (float startX : {1.0f, 3.37f, 7.5f}) {
            BallField f(Room(0, 0, 22, 6));
            const float a = degrees * kDegToRad, speed = 12.0f;
            const BodyId ball = f.AddBall(Vec2(startX, 2.5f), speed * Vec2(std::cos(a), -std::sin(a)), 2);
            float worstAngle = 0.0f, worstSpeed = 0.0f;
            int bounces = 0;
            for (int step = 0; step < 10000; ++step) {
                f.world.Step();
                for (const ContactEvent& e : f.world.Events())
                    if (e.kind == ContactEvent::CollisionBegin) ++bounces;
                const Vec2 v = f.world.GetLinearVelocity(ball);
                // Absolute values fold the four directions that reflections give into one
                // quadrant, so (-12 cos a, 12 sin a) still yields a. Keeping the worst value
                // catches a kick that a later bounce undoes.
                worstAngle = std::max(worstAngle, std::fabs(std::atan2(std::fabs(v.y), std::fabs(v.x)) - a));
                worstSpeed = std::max(worstSpeed, std::fabs(glm::length(v) / speed - 1.0f));
            }
            EXPECT_LT(worstAngle * kRadToDeg, 0.01f) << degrees << " deg from x " << startX;
            EXPECT_LT(worstSpeed, 0.001f) << degrees << " deg from x " << startX;
            EXPECT_GT(bounces, 40) << degrees << " deg from x " << startX;
        }
    }
}

// Fast balls in a closed border of chain loops: continuous collision keeps every one inside.
TEST(PhysicsWorld2D, FastBallsNeverLeaveAClosedOutline) {
    std::vector<AxisBox> ring;
    for (int x = -7; x <= 7; ++x)
        for (int y = -10; y <= 10; ++y)
            if (std::abs(x) == 7 || std::abs(y) == 10) ring.push_back({Vec2(float(x), float(y)), Vec2(0.5f)});
    BallField f(ring);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<BodyId> balls;
    // At speed 50 a ball moves a full unit per step, over three times its diameter, while the
    // outline is a line without thickness. Starting centres are at least 0.5 from the wall, so no
    // ball begins in contact.
    for (int i = 0; i < 50; ++i) {
        const float a = u(rng) * 6.2831853f;
        balls.push_back(f.AddBall(Vec2(-6.0f + 12.0f * u(rng), -9.0f + 18.0f * u(rng)),
                                  50.0f * Vec2(std::cos(a), std::sin(a)), 100 + i));
    }
    int escaped = 0;
    for (int step = 0; step < 10000; ++step) {
        f.world.Step();
        if (step % 10 != 0) continue;
        for (BodyId b : balls) {
            const Vec2 p = f.world.GetPosition(b);
            // The limit is the wall face itself, not the face less the radius, so a slight overlap
            // during a bounce is no leak.
            if (std::fabs(p.x) > 6.5f || std::fabs(p.y) > 9.5f) {
                ++escaped;
                f.world.SetPosition(b, Vec2(0.0f)); // count each leak once
            }
        }
    }
    EXPECT_EQ(escaped, 0);
}

// Contact events in the border ring: the point lies on the wall, the normal points from A to
// B, and there is one event per bounce.
TEST(PhysicsWorld2D, CollisionEventsReportSurfacePointNormalAndOnePerBounce) {
    BallField f(Room(-7, -10, 15, 21)); // interior x -6.5..6.5, y -9.5..9.5
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::unordered_map<std::uint64_t, BodyId> balls;
    std::unordered_map<std::uint64_t, Vec2> lastVelocity;
    for (std::uint64_t i = 0; i < 20; ++i) {
        const float a = u(rng) * 6.2831853f;
        const Vec2 v = (10.0f + 5.0f * u(rng)) * Vec2(std::cos(a), std::sin(a));
        balls[100 + i] = f.AddBall(Vec2(-5.0f + 10.0f * u(rng), -8.0f + 16.0f * u(rng)), v, 100 + i);
        lastVelocity[100 + i] = v;
    }
    int events = 0, flips = 0;
    for (int step = 0; step < 3000; ++step) {
        f.world.Step();
        for (const ContactEvent& e : f.world.Events()) {
            ASSERT_EQ(e.kind, ContactEvent::CollisionBegin);
            ++events;
            const bool fieldIsA = e.userA == kFieldUser;
            ASSERT_TRUE(fieldIsA || e.userB == kFieldUser);
            const std::uint64_t ballUser = fieldIsA ? e.userB : e.userA;
            // Distances to the inner wall faces, negative inside the wall. A hit at (6.5, 3) gives
            // 0 and 6.5, and the smaller must be within 0.02 of zero.
            const float gapX = 6.5f - std::fabs(e.point.x), gapY = 9.5f - std::fabs(e.point.y);
            EXPECT_LT(std::min(gapX, gapY), 0.02f) << "point (" << e.point.x << ", " << e.point.y << ")";
            EXPECT_GT(std::min(gapX, gapY), -0.02f);
            EXPECT_NEAR(glm::length(e.normal), 1.0f, 1e-4f);
            // From A to B: from the wall into the room when the field is A.
            const Vec2 toBall = f.world.GetPosition(balls[ballUser]) - e.point;
            // With the field as B the normal runs from ball to wall and the dot product is
            // negative; the factor lets one check serve both orders.
            EXPECT_GT(glm::dot(e.normal, toBall) * (fieldIsA ? 1.0f : -1.0f), 0.0f);
            // Approaching: B moves toward A along the normal.
            EXPECT_LT(glm::dot(e.relativeVelocity, e.normal), 0.0f);
        }
        // Counts bounces without using events, by sign changes in the velocity. The stored
        // velocity must be refreshed every step, or one bounce would be counted again and again.
        for (auto& [user, body] : balls) {
            const Vec2 v = f.world.GetLinearVelocity(body), w = lastVelocity[user];
            if (v.x * w.x < 0 || v.y * w.y < 0) ++flips;
            lastVelocity[user] = v;
        }
    }
    EXPECT_GT(events, 500);
    // A ball reaching a corner may flip both components on one contact with the outline.
    EXPECT_LE(events, flips);
    // The bound rounds down: 520 flips require 509 events. The slack covers corner hits, where the
    // two components may flip on different steps under a single contact.
    EXPECT_GE(events, flips * 98 / 100);
}

// The outline's edges are one collider: a ball touching two of them, or touching the loops
// while they are rebuilt, begins one contact.
TEST(PhysicsWorld2D, OutlineCountsAsOneColliderAcrossEdgesAndRebuilds) {
    struct Case {
        const char* name;
        Vec2 position;
    };
    const Case cases[] = {
        {"flat floor", Vec2(5.0f, 0.5f + kBallRadius)},
        {"inner corner", Vec2(0.5f + kBallRadius, 0.5f + kBallRadius)},
    };
    // Each ball starts one radius from the wall, at rest and without gravity, so it keeps
    // touching. In the corner it touches two edges of the same loop.
    for (const Case& c : cases) {
        BallField f(Room(0, 0, 22, 6));
        f.AddBall(c.position, Vec2(0.0f), 2);
        int events = 0;
        for (int step = 0; step < 5; ++step) {
            f.world.Step();
            events += int(f.world.Events().size());
        }
        EXPECT_EQ(events, 1) << c.name;
        // Replaces the edges under a touching ball. The count carries on from before, so it stays
        // 1 only if the new loops report no second begin.
        f.world.SetChainLoops(f.field, f.loops, WallFixture());
        for (int step = 0; step < 5; ++step) {
            f.world.Step();
            events += int(f.world.Events().size());
        }
        EXPECT_EQ(events, 1) << c.name << " after the rebuild";
    }
}

// The zone spans x 4.5 to 5.5 and the ball moves 0.24 per step, so its front arrives after about
// 18 steps with the centre at 4.35. Undisturbed, it ends at 14.4.
TEST(PhysicsWorld2D, TriggerReportsEnterOnceAtTheBallPositionAndDoesNotDeflect) {
    PhysicsWorld2D world;
    BodyDef2D zoneDef;
    zoneDef.position = Vec2(5.0f, 0.0f);
    zoneDef.userData = 7;
    const BodyId zone = world.CreateBody(zoneDef);
    FixtureDef2D trigger;
    trigger.isTrigger = true;
    trigger.userData = 70;
    ASSERT_TRUE(world.AddBox(zone, Vec2(0.5f, 2.0f), Vec2(0.0f), 0.0f, trigger));

    BodyDef2D ballDef;
    ballDef.type = BodyType::Dynamic;
    ballDef.linearVelocity = Vec2(12.0f, 0.0f);
    ballDef.userData = 2;
    const BodyId ball = world.CreateBody(ballDef);
    FixtureDef2D ballFixture = BallFixture();
    ballFixture.userData = 20;
    world.AddCircle(ball, Vec2(0.0f), kBallRadius, ballFixture);

    int enters = 0;
    for (int step = 0; step < 60; ++step) {
        const Vec2 before = world.GetPosition(ball);
        world.Step();
        for (const ContactEvent& e : world.Events()) {
            ASSERT_EQ(e.kind, ContactEvent::TriggerEnter);
            ++enters;
            const bool zoneIsA = e.userA == 7;
            EXPECT_EQ(zoneIsA ? e.userB : e.userA, 2u);
            EXPECT_EQ(zoneIsA ? e.fixtureUserA : e.fixtureUserB, 70u);
            EXPECT_EQ(zoneIsA ? e.fixtureUserB : e.fixtureUserA, 20u);
            EXPECT_GE(e.point.x, before.x - 1e-4f);
            EXPECT_LE(e.point.x, world.GetPosition(ball).x + 1e-4f);
            EXPECT_FLOAT_EQ(e.point.y, 0.0f);
        }
    }
    EXPECT_EQ(enters, 1);
    EXPECT_GT(world.GetPosition(ball).x, 5.5f);
    EXPECT_FLOAT_EQ(world.GetLinearVelocity(ball).x, 12.0f);
}

TEST(PhysicsWorld2D, DestroyingBodiesWhileHandlingEventsIsSafe) {
    BallField f(Room(-7, -10, 15, 21));
    std::unordered_map<std::uint64_t, BodyId> balls;
    for (std::uint64_t i = 0; i < 30; ++i) {
        const float a = float(i) * 0.7f;
        balls[100 + i] = f.AddBall(Vec2(-5.0f + 0.3f * float(i), 0.0f), 12.0f * Vec2(std::cos(a), std::sin(a)), 100 + i);
    }
    std::vector<BodyId> destroyed;
    for (int step = 0; step < 2000 && f.world.BodyCount() > 1; ++step) {
        f.world.Step();
        // Bodies are destroyed while the event list is being walked, so destruction must leave
        // that list intact. Handles stay in the map, so a ball with two events in one step is just
        // destroyed again.
        for (const ContactEvent& e : f.world.Events()) {
            const std::uint64_t ball = e.userA == kFieldUser ? e.userB : e.userA;
            // Twice for good measure: the second call sees a stale handle.
            f.world.DestroyBody(balls[ball]);
            f.world.DestroyBody(balls[ball]);
            destroyed.push_back(balls[ball]);
        }
    }
    EXPECT_EQ(f.world.BodyCount(), 1);
    for (BodyId b : destroyed) {
        EXPECT_FALSE(f.world.IsValid(b));
        EXPECT_EQ(f.world.GetPosition(b), Vec2(0.0f));
    }
    EXPECT_TRUE(f.world.IsValid(f.field));
}

// A handle pairs a slot index with a generation. The next creation takes over a freed slot under a
// new generation, and that alone tells the old owner's handle from the new one's.
TEST(PhysicsWorld2D, StaleHandlesReadAsNoneAndNeverReachTheSlotsNewOwner) {
    PhysicsWorld2D world;
    BodyDef2D def;
    def.type = BodyType::Dynamic;
    def.position = Vec2(1.0f, 2.0f);
    const BodyId old = world.CreateBody(def);
    const FixtureId oldFixture = world.AddCircle(old, Vec2(0.0f), 0.5f, {});
    EXPECT_TRUE(old && oldFixture);
    world.DestroyBody(old);
    EXPECT_FALSE(world.IsValid(old));
    EXPECT_FALSE(world.IsValid(oldFixture));

    def.position = Vec2(5.0f, 5.0f);
    def.userData = 99;
    const BodyId now = world.CreateBody(def);
    const FixtureId nowFixture = world.AddCircle(now, Vec2(0.0f), 0.5f, {});
    // The setup depends on this reuse: with a different index, the calls below would prove nothing
    // about generations.
    EXPECT_EQ(now.index, old.index);
    EXPECT_NE(now.generation, old.generation);
    EXPECT_EQ(nowFixture.index, oldFixture.index);
    EXPECT_NE(nowFixture, oldFixture);

    world.SetPosition(old, Vec2(-3.0f, -3.0f));
    world.SetLinearVelocity(old, Vec2(1.0f, 0.0f));
    world.ApplyLinearImpulse(old, Vec2(1.0f, 0.0f));
    world.SetUserData(old, 5);
    world.DestroyFixture(oldFixture);
    world.DestroyBody(old);
    // Reads through a dead handle give zeros, so only IsValid() can tell a missing body from one
    // at the origin.
    EXPECT_EQ(world.GetPosition(old), Vec2(0.0f));
    EXPECT_EQ(world.GetUserData(old), 0u);
    EXPECT_EQ(world.GetPosition(now), Vec2(5.0f, 5.0f));
    EXPECT_EQ(world.GetLinearVelocity(now), Vec2(0.0f));
    EXPECT_EQ(world.GetUserData(now), 99u);
    EXPECT_TRUE(world.IsValid(nowFixture));
    EXPECT_EQ(world.BodyCount(), 1);
    EXPECT_FALSE(world.IsValid(BodyId{}));
}

TEST(PhysicsWorld2D, ExplicitMassSurvivesFixtureChangesAndSetsImpulseResponse) {
    PhysicsWorld2D world;
    BodyDef2D def;
    def.type = BodyType::Dynamic;
    def.fixedRotation = true;
    const BodyId b = world.CreateBody(def);
    world.AddCircle(b, Vec2(0.0f), 0.5f, {});
    EXPECT_NEAR(world.GetMass(b), 3.14159265f * 0.25f, 1e-4f); // density 1
    world.SetMass(b, 2.0f);
    // The box has area 1, so a mass recomputed from density would jump to about 1.785. The
    // explicit 2.0 must outlast both adding and removing it.
    const FixtureId extra = world.AddBox(b, Vec2(0.5f), Vec2(1.0f, 0.0f), 0.0f, {});
    EXPECT_FLOAT_EQ(world.GetMass(b), 2.0f);
    world.DestroyFixture(extra);
    EXPECT_FLOAT_EQ(world.GetMass(b), 2.0f);
    world.ApplyLinearImpulse(b, Vec2(2.0f, -4.0f));
    EXPECT_EQ(world.GetLinearVelocity(b), Vec2(1.0f, -2.0f));
    // Zero asks for the mass from density again, now that of the circle alone.
    world.SetMass(b, 0.0f);
    EXPECT_NEAR(world.GetMass(b), 3.14159265f * 0.25f, 1e-4f);
}

TEST(PhysicsWorld2D, GravityIsZeroByDefaultAndScaledPerBody) {
    struct Case {
        Vec2 gravity;
        float scale;
        float vyAfterOneSecond;
    };
    // Expected velocity is gravity times scale times one second: -10 x 0.5 gives -5, and a scale
    // of 0 cancels gravity.
    const Case cases[] = {{Vec2(0.0f), 1.0f, 0.0f}, {Vec2(0.0f, -10.0f), 1.0f, -10.0f},
                          {Vec2(0.0f, -10.0f), 0.0f, 0.0f}, {Vec2(0.0f, -10.0f), 0.5f, -5.0f}};
    for (const Case& c : cases) {
        PhysicsWorld2D world;
        EXPECT_EQ(world.Gravity(), Vec2(0.0f));
        world.SetGravity(c.gravity);
        BodyDef2D def;
        def.type = BodyType::Dynamic;
        def.gravityScale = c.scale;
        const BodyId b = world.CreateBody(def);
        world.AddCircle(b, Vec2(0.0f), 0.15f, {});
        for (int i = 0; i < 50; ++i) world.Step();
        EXPECT_NEAR(world.GetLinearVelocity(b).y, c.vyAfterOneSecond, 1e-3f);
    }
}

TEST(PhysicsWorld2D, ChainLoopsTheShapeWouldRejectAreSkippedWithAnError) {
    PhysicsWorld2D world;
    const BodyId b = world.CreateBody({});
    const std::vector<Vec2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // After the good square come a loop with too few vertices, one with neighbours 0.003 apart,
    // one whose last vertex is 0.002 from its first, and one with a NaN. The third of these fails
    // only on the closing edge, which a check of listed neighbours alone would miss.
    const Loops loops{square,
                      {{0, 0}, {1, 0}},
                      {{0, 0}, {1, 0}, {1.003f, 0.0f}, {1, 1}},
                      {{0, 0}, {1, 0}, {1, 1}, {0, 0.002f}},
                      {{0, 0}, {std::nanf(""), 0}, {1, 1}}};
    LogCapture log;
    EXPECT_EQ(world.SetChainLoops(b, loops, {}), 1);
    EXPECT_EQ(world.ChainLoopCount(b), 1);
    EXPECT_TRUE(log.Contains("skipped 4 chain loop"));
    // Replace-all: a new set drops the old loops.
    EXPECT_EQ(world.SetChainLoops(b, Loops{square, {{3, 0}, {4, 0}, {4, 1}, {3, 1}}}, {}), 2);
    EXPECT_EQ(world.ChainLoopCount(b), 2);
    EXPECT_EQ(world.SetChainLoops(b, Loops{}, {}), 0);
    EXPECT_EQ(world.ChainLoopCount(b), 0);
}

TEST(PhysicsWorld2D, BallsPassThroughEachOtherButHitOtherBodies) {
    PhysicsWorld2D world;
    auto body = [&](Vec2 p, Vec2 v, std::uint64_t user, bool ball) {
        BodyDef2D def;
        def.type = BodyType::Dynamic;
        def.position = p;
        def.linearVelocity = v;
        def.userData = user;
        const BodyId b = world.CreateBody(def);
        world.AddCircle(b, Vec2(0.0f), kBallRadius, ball ? BallFixture() : FixtureDef2D{});
        return b;
    };
    // The first pair meets at x = 1. In 30 steps, or 0.6 seconds, the balls pass on to x = 3 and x
    // = -1; a bounce would have kept each on its own side. The second pair repeats this at y = 3,
    // out of reach of the first, with one body that is no ball.
    const BodyId a = body(Vec2(0, 0), Vec2(5, 0), 1, true);
    const BodyId b = body(Vec2(2, 0), Vec2(-5, 0), 2, true);
    body(Vec2(0, 3), Vec2(5, 0), 3, true);
    body(Vec2(2, 3), Vec2(-5, 0), 4, false);
    int events = 0;
    for (int i = 0; i < 30; ++i) {
        world.Step();
        for (const ContactEvent& e : world.Events()) {
            ++events;
            EXPECT_EQ(std::min(e.userA, e.userB), 3u);
            EXPECT_EQ(std::max(e.userA, e.userB), 4u);
        }
    }
    EXPECT_EQ(events, 1);
    EXPECT_GT(world.GetPosition(a).x, 2.0f);
    EXPECT_LT(world.GetPosition(b).x, 0.0f);
}

} // namespace
} // namespace bulwark::engine
