/*
 * Runs 3D bodies, colliders and trigger boxes in a TestWorld and compares them with hand-computed
 * motion and recorded trigger events. Body builds a standard object carrying a StepDriver, which
 * counts fixed steps and can push the body, and a TriggerLog, which records who entered. Tests set
 * those components up, run the world for a time and read them back.
 */
#include "engine/physics/BoxTrigger3D.h"
#include "engine/physics/PhysicsSystem3D.h"
#include "engine/physics/Rigidbody3D.h"

#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bulwark::engine {
namespace {

// Counts physics steps and, like a custom-gravity behaviour, adds an acceleration each one.
struct StepDriver : Component {
    // Expected motion is computed from this count, so a test need not know how many steps fit into
    // its run time.
    int steps = 0;
    Vec3 acceleration{0.0f};
    void FixedUpdate() override {
        ++steps;
        if (acceleration != Vec3(0.0f))
            if (auto* rb = GetComponent<Rigidbody3D>()) rb->AddForce(acceleration, ForceMode::Acceleration);
    }
};

struct TriggerLog : Component {
    std::vector<std::string> entered;
    bool destroyOther = false;
    void OnTriggerEnter3D(Collider3D& other) override {
        // Stores a copy of the name before any Destroy, so the entry stays readable once the other
        // object is gone.
        entered.push_back(other.gameObject().name());
        if (destroyOther) world().Destroy(other.gameObject());
    }
};

GameObject& Body(World& w, const char* name, Vec3 position, bool useGravity, float mass) {
    // Holds back waking until the function returns, so the components start with the position,
    // mass and size written here.
    World::BuildScope scope(w);
    GameObject& o = w.CreateObject(name);
    o.transform().SetPosition(position);
    auto& rb = o.AddComponent<Rigidbody3D>();
    rb.useGravity = useGravity;
    rb.mass = mass;
    o.AddComponent<Collider3D>().size = Vec3(0.5f);
    o.AddComponent<StepDriver>();
    o.AddComponent<TriggerLog>();
    return o;
}

TEST(Physics3D, BodiesFallWithBuiltInGravityOrAnAddedAccelerationIndependentOfMass) {
    struct Case {
        bool useGravity;
        float mass;
        Vec3 added;
        float vyPerStep;
    };
    // Speed gained in one 0.02 s step: gravity gives -0.1962, the added acceleration -0.098. Mass
    // differs between rows but is absent from the expected value.
    const Case cases[] = {{true, 1.0f, Vec3(0), -9.81f * 0.02f},
                          {true, 5.0f, Vec3(0), -9.81f * 0.02f},
                          {false, 1.0f, Vec3(0), 0.0f},
                          {false, 3.0f, Vec3(0, -4.9f, 0), -4.9f * 0.02f}};
    for (const Case& c : cases) {
        test::TestWorld t;
        GameObject& o = Body(t.world, "Body", Vec3(0, 10, 0), c.useGravity, c.mass);
        o.GetComponent<StepDriver>()->acceleration = c.added;
        t.RunFor(1.0f);
        const int n = o.GetComponent<StepDriver>()->steps;
        // Without a minimum, a run with no steps would satisfy the checks below.
        ASSERT_GT(n, 40);
        // With n = 50 and gravity the speed is -9.81, and the height is 10 - 0.02 * 0.1962 * 1275,
        // about 5.0.
        EXPECT_NEAR(o.GetComponent<Rigidbody3D>()->velocity().y, c.vyPerStep * float(n), 1e-3f);
        // Semi-implicit Euler: the position sums the velocities after each step.
        EXPECT_NEAR(o.transform().position().y, 10.0f + 0.02f * c.vyPerStep * float(n * (n + 1) / 2), 1e-3f);
    }
}

TEST(Physics3D, TriggerZoneReportsEnterOnceToBothSidesAndMayDestroyTheBody) {
    test::TestWorld t;
    TriggerLog* zoneLog;
    {
        World::BuildScope scope(t.world);
        GameObject& zone = t.world.CreateObject("DeathZone");
        zone.transform().SetPosition(Vec3(0, 0, 0));
        zone.AddComponent<BoxTrigger3D>().size = Vec3(10, 1, 10);
        zoneLog = &zone.AddComponent<TriggerLog>();
    }
    // After the first 0.5 s this body has dropped only about 1.3, to y = 1.7, so it enters the
    // zone in the second run.
    GameObject& falling = Body(t.world, "Falling", Vec3(0, 3, 0), true, 1.0f);
    GameObject& resting = Body(t.world, "Resting", Vec3(20, 0, 0), false, 1.0f);
    GameObject& inside = Body(t.world, "Inside", Vec3(3, 0, 0), false, 1.0f);
    t.RunFor(0.5f);
    // Already inside at the first step: entered once, not again while it stays.
    EXPECT_EQ(zoneLog->entered, std::vector<std::string>{"Inside"});
    EXPECT_EQ(inside.GetComponent<TriggerLog>()->entered, std::vector<std::string>{"DeathZone"});

    zoneLog->destroyOther = true;
    // Taken while the object lives; it tests false after destruction, when the plain reference
    // must no longer be used.
    Ref<GameObject> fallingRef(falling);
    t.RunFor(1.0f);
    EXPECT_EQ(zoneLog->entered, (std::vector<std::string>{"Inside", "Falling"}));
    EXPECT_FALSE(fallingRef);
    EXPECT_TRUE(resting.GetComponent<TriggerLog>()->entered.empty());
}

TEST(Physics3D, KinematicBodyStaysPut) {
    test::TestWorld t;
    GameObject& o = Body(t.world, "Body", Vec3(1, 2, 3), true, 1.0f);
    // Set after the body has woken, so the change must take effect on a live body, and gravity
    // stays on to give it something to resist.
    o.GetComponent<Rigidbody3D>()->isKinematic = true;
    t.RunFor(0.5f);
    EXPECT_EQ(o.transform().position(), Vec3(1, 2, 3));
}

} // namespace
} // namespace bulwark::engine
