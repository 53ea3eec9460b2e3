/*
 * Exercises the 2D physics components together: bodies, box and circle colliders, the composite
 * that merges child boxes into one outline, and the enter callbacks. The Field fixture owns a
 * world with a static composite body, and adds blocks and gravity-free balls on request. Tests
 * advance it with Steps, then read what Recorder components wrote down, the composite's outline
 * and generation count, or the positions and velocities of bodies. Composite tests step the world
 * before taking a baseline count, because the first generation must already have happened.
 */
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/CompositeCollider2D.h"
#include "engine/physics/PhysicsSystem2D.h"
#include "engine/physics/Rigidbody2D.h"

#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace bulwark::engine {
namespace {

using Generation = CompositeCollider2D::GenerationType;

// Writes down what physics tells its object.
struct Recorder : Component {
    struct Hit {
        // Copied out of the collision, so a hit can still be checked after the other object is
        // destroyed.
        std::string other, tag;
        Vec2 point, normal, relativeVelocity;
    };
    std::vector<Hit> collisions;
    std::vector<std::string> triggers;
    bool destroySelfOnTrigger = false;

    void OnCollisionEnter2D(const Collision2D& c) override {
        // A failed ASSERT returns from this callback, so the hit is not recorded and the test's
        // count check fails as well.
        ASSERT_NE(c.gameObject(), nullptr);
        ASSERT_EQ(c.contactCount(), 1);
        collisions.push_back({c.gameObject()->name(), c.tag(), c.GetContact(0).point, c.GetContact(0).normal,
                              c.relativeVelocity()});
    }
    void OnTriggerEnter2D(Collider2D& other) override {
        triggers.push_back(other.gameObject().name());
        // The object asks for its own destruction while its callback is running. It is gone only
        // at the end of the frame, so the entry just added is still written to a live component.
        if (destroySelfOnTrigger) world().Destroy(gameObject());
    }
};

// A ball with this material leaves the field at the speed it arrived with: the bounce test expects
// 12 units per second both before and after.
PhysicsMaterial2D Bouncy() { return {0.0f, 1.0f, 0.0f}; }

// The field: a static body with a composite, blocks as children, and balls.
struct Field : test::TestWorld {
    // Initialised first, by MakeField, which can already use the world because the TestWorld base
    // is constructed before any member.
    GameObject& field;
    CompositeCollider2D* composite = nullptr;
    Recorder* fieldRecorder = nullptr;

    // Settings are written inside a build scope, before the components wake.
    explicit Field(Generation mode = Generation::Synchronous) : field(MakeField(mode)) {
        composite = field.GetComponent<CompositeCollider2D>();
        fieldRecorder = field.GetComponent<Recorder>();
    }

    // Must not set composite or fieldRecorder: it runs while field is being initialised, and their
    // nullptr initialisers would overwrite the values afterwards. The constructor body looks them
    // up instead.
    GameObject& MakeField(Generation mode) {
        World::BuildScope scope(world);
        GameObject& o = world.CreateObject("Field");
        o.SetTag("FieldManager");
        o.AddComponent<Rigidbody2D>().bodyType = RigidbodyType2D::Static;
        auto& c = o.AddComponent<CompositeCollider2D>();
        c.generationType = mode;
        c.sharedMaterial = {0.0f, 0.0f, 1.0f};
        o.AddComponent<Recorder>();
        return o;
    }

    GameObject& Block(float x, float y, GameObject* parent = nullptr) {
        World::BuildScope scope(world);
        GameObject& b = world.CreateObject("Block " + std::to_string(x) + "," + std::to_string(y));
        b.transform().SetPosition(Vec3(x, y, 0));
        b.AddComponent<BoxCollider2D>().usedByComposite = true;
        // Parented within the scope, so the box wakes as a child of the field. Without a parent
        // the block stays a root object, which ReparentIn uses to hand it over later.
        if (parent) b.SetParent(parent, true);
        return b;
    }

    GameObject& Ball(Vec2 position, Vec2 impulse, std::string name = "Ball") {
        // Carries the object out of the inner scope, which has to close before the impulse is
        // given.
        GameObject* made;
        {
            World::BuildScope scope(world);
            GameObject& b = world.CreateObject(std::move(name));
            made = &b;
            b.SetTag("Ball");
            b.transform().SetPosition(Vec3(position, 0));
            auto& rb = b.AddComponent<Rigidbody2D>();
            rb.gravityScale = 0.0f;
            rb.freezeRotation = true;
            auto& circle = b.AddComponent<CircleCollider2D>();
            // A ball resting against a block top at y = 0.5 therefore has its centre at 0.65.
            circle.radius = 0.15f;
            circle.sharedMaterial = Bouncy();
            b.AddComponent<Recorder>();
        }
        // The body exists by now. The default mass turns an impulse of 12 into a speed of 12, or
        // 0.24 units per step.
        made->GetComponent<Rigidbody2D>()->AddForce(impulse, ForceMode2D::Impulse);
        return *made;
    }

    PhysicsSystem2D& system() { return PhysicsSystem2D::Of(world); }

    // Runs frames until the physics has stepped n more times.
    void Steps(long n) {
        // Counts steps, not frames, since a frame may pass without one: six frames of 1/60 s hold
        // only five steps of 0.02 s.
        const long until = system().stepCount() + n;
        while (system().stepCount() < until) Frames(1);
    }

    float OutlineArea() const {
        float a = 0.0f;
        // Areas are signed, so a loop wound the other way would subtract. The paths are those last
        // generated, which lets a test see an outdated outline in Manual mode.
        for (const auto& loop : composite->paths()) a += RectUnionOutline::SignedArea(loop);
        return a;
    }
};

TEST(PhysicsComponents, BallBouncesOffMergedFieldAndBothSidesHearOfIt) {
    Field f;
    for (int x = -3; x <= 3; ++x) f.Block(float(x), 0.0f, &f.field);
    GameObject& ball = f.Ball(Vec2(0.3f, 3.0f), Vec2(0.0f, -12.0f));
    // The ball covers the 2.35 units to contact in about 10 steps and flies up for the rest, with
    // nothing there to hit a second time.
    f.Steps(30);

    auto* rec = ball.GetComponent<Recorder>();
    ASSERT_EQ(rec->collisions.size(), 1u);
    const Recorder::Hit& hit = rec->collisions[0];
    EXPECT_EQ(hit.other, "Field");
    EXPECT_EQ(hit.tag, "FieldManager");
    EXPECT_NEAR(hit.point.x, 0.3f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.5f, 0.02f); // the top of the row
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f); // from the field toward the ball
    EXPECT_NEAR(hit.relativeVelocity.y, 12.0f, 1e-3f); // the field, seen from the ball, comes up

    ASSERT_EQ(f.fieldRecorder->collisions.size(), 1u);
    EXPECT_EQ(f.fieldRecorder->collisions[0].other, "Ball");
    // Each side gets the normal pointing toward itself, so the field sees the opposite sign.
    EXPECT_NEAR(f.fieldRecorder->collisions[0].normal.y, -1.0f, 1e-4f);
    // No block hears of it: members report as the composite.
    for (GameObject* child : f.field.children()) EXPECT_EQ(child->GetComponent<Recorder>(), nullptr);

    // The body wrote its flight back to the transform.
    const auto* rb = ball.GetComponent<Rigidbody2D>();
    EXPECT_NEAR(rb->velocity().y, 12.0f, 1e-3f);
    // Exact equality is intended: the transform should hold the body's own numbers, not a
    // recomputed position.
    EXPECT_EQ(ball.transform().position().x, rb->position().x);
    EXPECT_EQ(ball.transform().position().y, rb->position().y);
    EXPECT_GT(ball.transform().position().y, 0.65f);
}

TEST(PhysicsComponents, TriggerEnterReachesBothObjectsAndTheBallMayDestroyItself) {
    Field f;
    Recorder* zoneRecorder;
    {
        World::BuildScope scope(f.world);
        GameObject& border = f.world.CreateObject("Border zone");
        border.SetTag("Border");
        border.transform().SetPosition(Vec3(0, -5, 0));
        auto& zone = border.AddComponent<BoxCollider2D>();
        zone.isTrigger = true;
        // The zone's top edge is at -4.5, so the ball touches it at y = -4.35, after about 19 of
        // the 40 steps.
        zone.size = Vec2(10.0f, 1.0f);
        zoneRecorder = &border.AddComponent<Recorder>();
    }
    Recorder& zoneRec = *zoneRecorder;

    GameObject& ball = f.Ball(Vec2(0, 0), Vec2(0, -12));
    ball.GetComponent<Recorder>()->destroySelfOnTrigger = true;
    Ref<GameObject> ballRef(ball);
    // Taken with the ball already in the world; the final count must be one lower, showing that
    // its body went with the object.
    const int bodiesBefore = f.system().physics().BodyCount();
    f.Steps(40);

    EXPECT_FALSE(ballRef) << "destroyed at the end of the frame of the trigger";
    ASSERT_EQ(zoneRec.triggers.size(), 1u);
    EXPECT_EQ(zoneRec.triggers[0], "Ball");
    EXPECT_TRUE(zoneRec.collisions.empty());
    EXPECT_EQ(f.system().physics().BodyCount(), bodiesBefore - 1);
}

// What each change to a member does in each mode: Synchronous rebuilds once before the next
// step; Manual keeps the old outline until GenerateGeometry().
struct MemberChange {
    const char* name;
    // A plain function pointer: the table's lambdas can convert to it because they capture
    // nothing.
    void (*apply)(Field&, std::vector<GameObject*>& blocks);
    float areaAfter; // the row of 5 starts at area 5
    int loopsAfter;
};

// GoogleTest finds this overload by argument lookup and prints the name; otherwise it would dump
// the raw bytes of the struct.
void PrintTo(const MemberChange& c, std::ostream* os) { *os << c.name; }

class CompositeModes : public testing::TestWithParam<std::tuple<MemberChange, Generation>> {};

TEST_P(CompositeModes, RebuildsWhenAndOnlyWhenItShould) {
    const auto& [change, mode] = GetParam();
    Field f(mode);
    std::vector<GameObject*> blocks;
    for (int x = 0; x < 5; ++x) blocks.push_back(&f.Block(float(x), 0.0f, &f.field));
    // Lets the blocks join and the first outline be generated before the baseline is read.
    f.Steps(2);
    ASSERT_EQ(f.composite->memberCount(), 5);
    ASSERT_NEAR(f.OutlineArea(), 5.0f, 1e-4f);
    const int before = f.composite->generationCount();

    change.apply(f, blocks);
    f.Steps(3);
    if (mode == Generation::Synchronous) {
        // Exactly one more: zero would mean a missed change, and more would mean a rebuild per
        // member or per step.
        EXPECT_EQ(f.composite->generationCount(), before + 1) << "once, however many members changed";
        EXPECT_NEAR(f.OutlineArea(), change.areaAfter, 1e-4f);
        EXPECT_EQ(f.composite->pathCount(), change.loopsAfter);
    } else {
        EXPECT_EQ(f.composite->generationCount(), before);
        EXPECT_NEAR(f.OutlineArea(), 5.0f, 1e-4f) << "the old outline stays";
        // Takes effect at once; no step runs between this call and the checks.
        f.composite->GenerateGeometry();
        EXPECT_EQ(f.composite->generationCount(), before + 1);
        EXPECT_NEAR(f.OutlineArea(), change.areaAfter, 1e-4f);
        EXPECT_EQ(f.composite->pathCount(), change.loopsAfter);
    }
}

// The row spans x from -0.5 to 4.5 in unit squares. Losing block 2 leaves two pieces of area 2,
// while losing an end block leaves one loop. MoveUp shifts a block by 0.37, so it still shares
// part of its sides and the loop stays whole. Resize makes block 4 cover 2.5 to 5.5, which
// swallows block 3, so the union is 6 wide and not 7. A block added at x = 9 stands apart; one at
// x = 5 touches the row.
const MemberChange kChanges[] = {
    {"DestroyMiddle", [](Field&, std::vector<GameObject*>& b) { b[2]->Destroy(); }, 4.0f, 2},
    {"DestroyThree",
     [](Field&, std::vector<GameObject*>& b) {
         // Blocks 1 and 3 remain, one unit apart: two loops from three changes that should cost a
         // single rebuild.
         b[0]->Destroy();
         b[2]->Destroy();
         b[4]->Destroy();
     },
     2.0f, 2},
    {"Deactivate", [](Field&, std::vector<GameObject*>& b) { b[4]->SetActive(false); }, 4.0f, 1},
    {"MoveUp", [](Field&, std::vector<GameObject*>& b) { b[2]->transform().SetPosition(Vec3(2, 0.37f, 0)); }, 5.0f,
     1},
    {"MoveAll",
     [](Field&, std::vector<GameObject*>& b) {
         // Shape and area stay the same, so only the generation count can show that this move was
         // noticed.
         for (GameObject* o : b) o->transform().Translate(Vec3(0, -1, 0));
     },
     5.0f, 1},
    {"Resize", [](Field&, std::vector<GameObject*>& b) { b[4]->GetComponent<BoxCollider2D>()->SetSize(Vec2(3, 1)); },
     6.0f, 1},
    {"AddUnder", [](Field& f, std::vector<GameObject*>&) { f.Block(9.0f, 0.0f, &f.field); }, 6.0f, 2},
    // Made outside the field, then handed to it: joins on the next step.
    {"ReparentIn", [](Field& f, std::vector<GameObject*>&) { f.Block(5.0f, 0.0f).SetParent(&f.field, true); }, 6.0f,
     1},
    {"ReparentOut", [](Field&, std::vector<GameObject*>& b) { b[0]->SetParent(nullptr, true); }, 4.0f, 1},
    {"StopUsingComposite",
     [](Field&, std::vector<GameObject*>& b) { b[1]->GetComponent<BoxCollider2D>()->SetUsedByComposite(false); }, 4.0f,
     2},
};

// Ten changes in two modes make twenty tests, named like DestroyMiddle_Manual. GoogleTest requires
// the names to be unique, hence the mode in the suffix.
INSTANTIATE_TEST_SUITE_P(Changes, CompositeModes,
                         testing::Combine(testing::ValuesIn(kChanges),
                                          testing::Values(Generation::Synchronous, Generation::Manual)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Generation::Synchronous ? "_Synchronous" : "_Manual");
                         });

TEST(PhysicsComponents, CompositeIgnoresWritesThatLeaveMembersInPlace) {
    Field f;
    std::vector<GameObject*> blocks;
    for (int x = 0; x < 5; ++x) blocks.push_back(&f.Block(float(x), 0.0f, &f.field));
    f.Steps(2);
    const int before = f.composite->generationCount();
    // A slide at rest still writes its position every frame.
    for (int i = 0; i < 30; ++i) {
        // Writes the value just read, so the composite has to tell a real move from a mere write.
        for (GameObject* b : blocks) b->transform().SetPosition(b->transform().position());
        f.Frames(1);
    }
    EXPECT_EQ(f.composite->generationCount(), before);
}

TEST(PhysicsComponents, ManualCompositeSwitchedToSynchronousCatchesUpOnce) {
    Field f(Generation::Manual);
    std::vector<GameObject*> blocks;
    for (int x = 0; x < 5; ++x) blocks.push_back(&f.Block(float(x), 0.0f, &f.field));
    f.Steps(2);
    EXPECT_NEAR(f.OutlineArea(), 5.0f, 1e-4f) << "a manual composite generates once when it starts";
    const int before = f.composite->generationCount();
    for (int i = 0; i < 10; ++i) {
        // Ten moves of 0.1 lift block 0 by about one unit. It then meets block 1 at most at a
        // corner, which is why two paths are expected after the switch.
        blocks[0]->transform().Translate(Vec3(0, 0.1f, 0));
        f.Frames(1);
    }
    EXPECT_EQ(f.composite->generationCount(), before);
    f.composite->SetGenerationType(Generation::Synchronous);
    f.Steps(3);
    // Ten frames of changes are made up for by one generation.
    EXPECT_EQ(f.composite->generationCount(), before + 1);
    EXPECT_EQ(f.composite->pathCount(), 2);

    // The game's way: generate now, then switch: no second generation.
    f.composite->SetGenerationType(Generation::Manual);
    // Back in the row, so the outline is a single loop again.
    blocks[0]->transform().SetPosition(Vec3(0, 0, 0));
    f.composite->GenerateGeometry();
    f.composite->SetGenerationType(Generation::Synchronous);
    f.Steps(3);
    // The explicit GenerateGeometry accounts for the second generation; switching with nothing
    // outstanding must add none.
    EXPECT_EQ(f.composite->generationCount(), before + 2);
    EXPECT_EQ(f.composite->pathCount(), 1);
}

TEST(PhysicsComponents, DestroyedBlockStopsBallsOnlyUntilItsDestructionTakesEffect) {
    Field f;
    for (int x = -2; x <= 2; ++x) f.Block(float(x), 0.0f, &f.field);
    f.Steps(1);
    // The ball's first hit destroys the block it hit; the next ball passes through the hole.
    GameObject& first = f.Ball(Vec2(0, 3), Vec2(0, -12), "First");
    f.Steps(25);
    ASSERT_EQ(first.GetComponent<Recorder>()->collisions.size(), 1u);
    // Children are in the order they were added, from x = -2, so index 2 is the block at x = 0
    // under the ball.
    f.field.children()[2]->Destroy();
    // Destruction takes effect at the end of a frame, so the second ball is made only after this
    // one.
    f.Frames(1);
    GameObject& second = f.Ball(Vec2(0, 3), Vec2(0, -12), "Second");
    f.Steps(40);
    EXPECT_TRUE(second.GetComponent<Recorder>()->collisions.empty());
    // The hole is 1 wide and the ball 0.3. Unhindered, 40 steps of 0.24 carry it from 3 to about
    // -6.6; the first ball is already above it and moving away.
    EXPECT_LT(second.transform().position().y, -1.0f);
}

TEST(PhysicsComponents, BodyFollowsTransformMovedByCode) {
    Field f;
    GameObject& ball = f.Ball(Vec2(0, 0), Vec2(5, 0));
    f.Steps(5);
    ball.transform().SetPosition(Vec3(10, 10, 0));
    f.Steps(1);
    auto* rb = ball.GetComponent<Rigidbody2D>();
    // The body takes over the new position and then moves one step: 10 + 5 * 0.02 = 10.1. The
    // velocity survives the jump.
    EXPECT_NEAR(rb->position().x, 10.0f + 5.0f * 0.02f, 1e-4f);
    EXPECT_NEAR(rb->position().y, 10.0f, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 5.0f, 1e-4f);
}

TEST(PhysicsComponents, ImpulseBeforeAndAfterTheBodyExistsUsesTheMass) {
    test::TestWorld t;
    GameObject* made;
    {
        World::BuildScope scope(t.world);
        GameObject& o = t.world.CreateObject("Body");
        made = &o;
        auto& rb = o.AddComponent<Rigidbody2D>();
        rb.mass = 2.0f;
        rb.gravityScale = 0.0f;
        // Not awake yet: no body.
        rb.AddForce(Vec2(4.0f, 0.0f), ForceMode2D::Impulse);
        o.AddComponent<CircleCollider2D>();
    }
    auto* rb = made->GetComponent<Rigidbody2D>();
    EXPECT_EQ(rb->velocity(), Vec2(2.0f, 0.0f));
    rb->AddForce(Vec2(0.0f, -2.0f), ForceMode2D::Impulse);
    // With a live body the change shows immediately, without a step: -2 / 2 = -1 on y, and x is
    // untouched.
    EXPECT_EQ(rb->velocity(), Vec2(2.0f, -1.0f));
    EXPECT_FLOAT_EQ(rb->GetMass(), 2.0f);
}

TEST(PhysicsComponents, LayerMatrixLetsBallsPassThroughEachOther) {
    for (bool ballsCollide : {true, false}) {
        Field f;
        constexpr int kBallLayer = 8;
        // Layer 8 is paired with itself, so the setting decides only whether two objects on that
        // layer meet.
        f.system().SetLayerCollision(kBallLayer, kBallLayer, ballsCollide);
        GameObject& a = f.Ball(Vec2(0, 0), Vec2(5, 0), "A");
        GameObject& b = f.Ball(Vec2(2, 0), Vec2(-5, 0), "B");
        a.SetLayer(kBallLayer);
        b.SetLayer(kBallLayer);
        // Layers are read when the collider attaches: re-enable to pick them up.
        a.SetActive(false);
        a.SetActive(true);
        b.SetActive(false);
        b.SetActive(true);
        // The balls close at 10 units per second and touch after 1.7 units, in the ninth step. By
        // step 20 a ball that passed through is at x = 2, while one that bounced at 0.85 is back
        // below 1.
        f.Steps(20);
        EXPECT_EQ(a.GetComponent<Recorder>()->collisions.size(), ballsCollide ? 1u : 0u);
        EXPECT_EQ(a.transform().position().x > 1.0f, !ballsCollide);
    }
}

TEST(PhysicsComponents, DeactivatedBodyLeavesTheWorldAndComesBackWithItsVelocity) {
    Field f;
    GameObject& ball = f.Ball(Vec2(0, 0), Vec2(3, 4));
    f.Steps(2);
    const int bodies = f.system().physics().BodyCount();
    ball.SetActive(false);
    // No frame runs in between: deactivating must remove the body at once, and activating must
    // restore it at once.
    EXPECT_EQ(f.system().physics().BodyCount(), bodies - 1);
    const Vec3 parked = ball.transform().position();
    f.Steps(5);
    EXPECT_EQ(ball.transform().position(), parked);
    ball.SetActive(true);
    EXPECT_EQ(f.system().physics().BodyCount(), bodies);
    EXPECT_NEAR(ball.GetComponent<Rigidbody2D>()->velocity().x, 3.0f, 1e-4f);
    f.Steps(1);
    // The first step after reactivation continues from the parked position, adding 3 * 0.02 =
    // 0.06.
    EXPECT_NEAR(ball.transform().position().x, parked.x + 3.0f * 0.02f, 1e-4f);
}

TEST(PhysicsComponents, SceneTeardownWithLiveContactsIsClean) {
    // Held by pointer so that the test chooses when the world is torn down, with balls and
    // contacts still in it.
    auto f = std::make_unique<Field>();
    // The two rows and the two columns below form a closed ring of 68 blocks, which keeps the
    // balls inside and hitting the walls.
    for (int x = -7; x <= 7; ++x) {
        f->Block(float(x), -10.0f, &f->field);
        f->Block(float(x), 10.0f, &f->field);
    }
    for (int y = -9; y <= 9; ++y) {
        f->Block(-7.0f, float(y), &f->field);
        f->Block(7.0f, float(y), &f->field);
    }
    for (int i = 0; i < 20; ++i) {
        // Steps of 0.9 radians spread the 20 launch directions over more than two turns without
        // repeating one.
        const float a = float(i) * 0.9f;
        f->Ball(Vec2(0, 0), 12.0f * Vec2(std::cos(a), std::sin(a)), "Ball" + std::to_string(i));
    }
    f->Steps(200);
    int hits = 0;
    // Adds the comparison as 0 or 1. More than 20 hits means that the balls averaged over one
    // bounce each before the teardown.
    for (const auto& h : f->fieldRecorder->collisions) hits += h.tag == "Ball";
    EXPECT_GT(hits, 20);
    f.reset(); // World teardown: every component unhooks from a live physics world
}

} // namespace
} // namespace bulwark::engine
