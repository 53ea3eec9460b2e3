// Cost of one physics step of the block field, three ways side by side in one program:
// bare Box2D, our PhysicsWorld2D layer, and the component layer (PhysicsSystem2D with a
// CompositeCollider2D field and Rigidbody2D balls); and the cost of rebuilding the merged
// outline.
//
// Fields (15 x 21 cells of 1 unit, centred on the origin):
//   Full   (arg 0): every cell outside the central 5 x 5 zone, 290 blocks; the balls fly
//                   in the 5 x 5 room (2 loops, 8 vertices).
//   Random (arg 1): the 68 border cells plus a fixed random 60 % of the other cells outside
//                   the central zone; the balls start in empty cells and fly between the
//                   blocks (many loops).
// Balls: radius 0.15, 10-15 units/s in random directions, restitution 1, friction 0,
// restitution threshold 0, no ball-ball collisions, zero gravity. 200 steps of warm-up.
#include "engine/World.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/CompositeCollider2D.h"
#include "engine/physics/PhysicsSystem2D.h"
#include "engine/physics/PhysicsWorld2D.h"
#include "engine/physics/RectUnionOutline.h"
#include "engine/physics/Rigidbody2D.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace bulwark::engine;
using Loops = std::vector<std::vector<Vec2>>;

constexpr float kRadius = 0.15f;
constexpr int kWarmUp = 200;

struct Scene {
    std::vector<AxisBox> blocks;
    std::vector<Vec2> ballStarts, ballVelocities;
    Loops loops;
};

Scene MakeScene(int kind, int balls) {
    Scene s;
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<Vec2> free;
    for (int x = -7; x <= 7; ++x) {
        for (int y = -10; y <= 10; ++y) {
            const bool centre = std::abs(x) <= 2 && std::abs(y) <= 2;
            const bool border = std::abs(x) == 7 || std::abs(y) == 10;
            const bool filled = !centre && (kind == 0 || border || u(rng) < 0.6f);
            if (filled)
                s.blocks.push_back({Vec2(float(x), float(y)), Vec2(0.5f)});
            else
                free.push_back(Vec2(float(x), float(y)));
        }
    }
    for (int i = 0; i < balls; ++i) {
        Vec2 p;
        if (kind == 0)
            p = Vec2(-2.2f + 4.4f * u(rng), -2.2f + 4.4f * u(rng));
        else
            p = free[rng() % free.size()] + Vec2(0.6f * u(rng) - 0.3f, 0.6f * u(rng) - 0.3f);
        const float a = 6.2831853f * u(rng), speed = 10.0f + 5.0f * u(rng);
        s.ballStarts.push_back(p);
        s.ballVelocities.push_back(speed * Vec2(std::cos(a), std::sin(a)));
    }
    TraceUnionOutline(s.blocks, s.loops);
    return s;
}

// --- bare Box2D ---

struct BareWorld {
    b2World world{b2Vec2(0.0f, 0.0f)};
    b2Body* field = nullptr;
    std::vector<b2Vec2> verts;

    void SetLoops(const Loops& loops) {
        for (b2Fixture* f = field->GetFixtureList(); f;) {
            b2Fixture* next = f->GetNext();
            field->DestroyFixture(f);
            f = next;
        }
        for (const auto& loop : loops) {
            verts.clear();
            for (Vec2 v : loop) verts.push_back({v.x, v.y});
            b2ChainShape chain;
            chain.CreateLoop(verts.data(), int32(verts.size()));
            b2FixtureDef fd;
            fd.shape = &chain;
            fd.friction = 0.0f;
            fd.restitution = 0.0f;
            field->CreateFixture(&fd);
        }
    }

    explicit BareWorld(const Scene& s) {
        b2BodyDef bd;
        field = world.CreateBody(&bd);
        SetLoops(s.loops);
        for (std::size_t i = 0; i < s.ballStarts.size(); ++i) {
            b2BodyDef ball;
            ball.type = b2_dynamicBody;
            ball.position.Set(s.ballStarts[i].x, s.ballStarts[i].y);
            ball.linearVelocity.Set(s.ballVelocities[i].x, s.ballVelocities[i].y);
            ball.fixedRotation = true;
            b2Body* b = world.CreateBody(&ball);
            b2CircleShape circle;
            circle.m_radius = kRadius;
            b2FixtureDef fd;
            fd.shape = &circle;
            fd.density = 1.0f;
            fd.friction = 0.0f;
            fd.restitution = 1.0f;
            fd.restitutionThreshold = 0.0f;
            fd.filter.categoryBits = kCategoryBall;
            fd.filter.maskBits = kMaskBall;
            b->CreateFixture(&fd);
        }
    }
    void Step() { world.Step(PhysicsWorld2D::kTimeStep, 8, 3); }
};

// --- our layer ---

FixtureDef2D BallFixture() {
    FixtureDef2D f;
    f.friction = 0.0f;
    f.restitution = 1.0f;
    f.restitutionThreshold = 0.0f;
    f.categoryBits = kCategoryBall;
    f.maskBits = kMaskBall;
    return f;
}

FixtureDef2D WallFixture() {
    FixtureDef2D f;
    f.friction = 0.0f;
    return f;
}

struct LayerWorld {
    PhysicsWorld2D world;
    BodyId field;

    explicit LayerWorld(const Scene& s) {
        field = world.CreateBody({});
        world.SetChainLoops(field, s.loops, WallFixture());
        for (std::size_t i = 0; i < s.ballStarts.size(); ++i) {
            BodyDef2D def;
            def.type = BodyType::Dynamic;
            def.position = s.ballStarts[i];
            def.linearVelocity = s.ballVelocities[i];
            def.fixedRotation = true;
            def.userData = i + 2;
            const BodyId b = world.CreateBody(def);
            world.AddCircle(b, Vec2(0.0f), kRadius, BallFixture());
        }
    }
};

// --- component layer ---

struct ComponentWorld {
    std::unique_ptr<World> world = std::make_unique<World>();
    PhysicsSystem2D* system = nullptr;
    CompositeCollider2D* composite = nullptr;

    explicit ComponentWorld(const Scene& s) {
        // As in the game, the field and its merged shape exist before a volley leaves.
        // (Box2D looks for an existing contact along the contact list of the pair's body
        // with the newer proxy; when that is the field, with a contact per nearby ball,
        // each pair check walks hundreds of contacts.)
        {
            World::BuildScope scope(*world);
            BuildField(s);
        }
        system = &PhysicsSystem2D::Of(*world);
        system->SetLayerCollision(1, 1, false);
        system->FixedStep(*world);
        World::BuildScope scope(*world);
        BuildBalls(s);
    }
    void BuildField(const Scene& s) {
        GameObject& field = world->CreateObject("Field");
        field.SetTag("FieldManager");
        field.AddComponent<Rigidbody2D>().bodyType = RigidbodyType2D::Static;
        composite = &field.AddComponent<CompositeCollider2D>();
        composite->sharedMaterial = {0.0f, 0.0f, 1.0f};
        for (const AxisBox& b : s.blocks) {
            GameObject& block = world->CreateObject("Block", &field);
            block.transform().SetLocalPosition(Vec3(b.center, 0.0f));
            block.AddComponent<BoxCollider2D>().usedByComposite = true;
        }
    }
    void BuildBalls(const Scene& s) {
        for (std::size_t i = 0; i < s.ballStarts.size(); ++i) {
            GameObject& ball = world->CreateObject("Ball");
            ball.transform().SetPosition(Vec3(s.ballStarts[i], 0.0f));
            ball.SetLayer(1);
            auto& rb = ball.AddComponent<Rigidbody2D>();
            rb.gravityScale = 0.0f;
            rb.freezeRotation = true;
            rb.SetVelocity(s.ballVelocities[i]);
            auto& c = ball.AddComponent<CircleCollider2D>();
            c.radius = kRadius;
            c.sharedMaterial = {0.0f, 1.0f, 0.0f};
        }
    }
    void Step() { system->FixedStep(*world); }
};

void SetLabel(benchmark::State& state) {
    state.SetLabel(state.range(0) == 0 ? "full field" : "random field");
}

void BM_Step_BareBox2D(benchmark::State& state) {
    const Scene s = MakeScene(int(state.range(0)), int(state.range(1)));
    BareWorld w(s);
    for (int i = 0; i < kWarmUp; ++i) w.Step();
    for (auto _ : state) w.Step();
    SetLabel(state);
}

void BM_Step_PhysicsWorld2D(benchmark::State& state) {
    const Scene s = MakeScene(int(state.range(0)), int(state.range(1)));
    LayerWorld w(s);
    for (int i = 0; i < kWarmUp; ++i) w.world.Step();
    std::size_t events = 0;
    for (auto _ : state) {
        w.world.Step();
        events += w.world.Events().size();
    }
    state.counters["events/step"] = benchmark::Counter(double(events) / double(state.iterations()));
    SetLabel(state);
}

void BM_Step_Components(benchmark::State& state) {
    const Scene s = MakeScene(int(state.range(0)), int(state.range(1)));
    ComponentWorld w(s);
    for (int i = 0; i < kWarmUp; ++i) w.Step();
    for (auto _ : state) w.Step();
    state.counters["bodies"] = double(w.system->physics().BodyCount());
    SetLabel(state);
}

// A whole frame of the engine with one physics step in it (the other phases have nothing
// but these components to visit).
void BM_Frame_Components(benchmark::State& state) {
    const Scene s = MakeScene(int(state.range(0)), int(state.range(1)));
    ComponentWorld w(s);
    for (int i = 0; i < kWarmUp; ++i) w.world->Frame(PhysicsWorld2D::kTimeStep);
    for (auto _ : state) w.world->Frame(PhysicsWorld2D::kTimeStep);
    SetLabel(state);
}

// The same 3,000 steps of the same deterministic scene for every variant, five times;
// compare medians (the machine is shared).
void StepArgs(benchmark::internal::Benchmark* b) {
    for (int kind : {0, 1})
        for (int balls : {5, 50, 200}) b->Args({kind, balls});
    b->Iterations(3000)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Step_BareBox2D)->Apply(StepArgs);
BENCHMARK(BM_Step_PhysicsWorld2D)->Apply(StepArgs);
BENCHMARK(BM_Step_Components)->Apply(StepArgs);
BENCHMARK(BM_Frame_Components)->Apply(StepArgs);

// --- outline rebuilds ---
// Box2D flushes its broad-phase move buffer only inside a step, so each rebuild is followed
// by an untimed step (without it, removing proxies slows with every rebuild).

void BM_Rebuild_TraceOnly(benchmark::State& state) {
    const Scene s = MakeScene(int(state.range(0)), 0);
    RectUnionOutline tracer;
    Loops loops;
    for (auto _ : state) {
        tracer.Trace(s.blocks, loops);
        benchmark::DoNotOptimize(loops.data());
    }
    int vertices = 0;
    for (const auto& l : loops) vertices += int(l.size());
    state.counters["loops"] = double(loops.size());
    state.counters["vertices"] = double(vertices);
    SetLabel(state);
}

void BM_Rebuild_BareBox2D(benchmark::State& state) {
    const Scene s = MakeScene(int(state.range(0)), int(state.range(1)));
    BareWorld w(s);
    for (int i = 0; i < kWarmUp; ++i) w.Step();
    Loops loops;
    for (auto _ : state) {
        TraceUnionOutline(s.blocks, loops);
        w.SetLoops(loops);
        state.PauseTiming();
        w.Step();
        state.ResumeTiming();
    }
    SetLabel(state);
}

void BM_Rebuild_PhysicsWorld2D(benchmark::State& state) {
    const Scene s = MakeScene(int(state.range(0)), int(state.range(1)));
    LayerWorld w(s);
    for (int i = 0; i < kWarmUp; ++i) w.world.Step();
    RectUnionOutline tracer;
    Loops loops;
    for (auto _ : state) {
        tracer.Trace(s.blocks, loops);
        w.world.SetChainLoops(w.field, loops, WallFixture());
        state.PauseTiming();
        w.world.Step();
        state.ResumeTiming();
    }
    SetLabel(state);
}

// The composite's own rebuild: member boxes from their transforms, trace, chain loops.
// A block moves back and forth so the outline really changes every time.
void BM_Rebuild_Composite(benchmark::State& state) {
    const Scene s = MakeScene(int(state.range(0)), int(state.range(1)));
    ComponentWorld w(s);
    for (int i = 0; i < kWarmUp; ++i) w.Step();
    Transform& moved = w.world->Find("Field")->children().front()->transform();
    const Vec3 home = moved.localPosition();
    bool out = false;
    for (auto _ : state) {
        out = !out;
        moved.SetLocalPosition(home + Vec3(out ? 0.37f : 0.0f, 0.0f, 0.0f));
        w.composite->GenerateGeometry();
        state.PauseTiming();
        w.Step();
        state.ResumeTiming();
    }
    state.counters["loops"] = double(w.composite->pathCount());
    SetLabel(state);
}

void RebuildArgs(benchmark::internal::Benchmark* b) {
    for (int kind : {0, 1})
        for (int balls : {0, 200}) b->Args({kind, balls});
    b->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Rebuild_TraceOnly)->Args({0, 0})->Args({1, 0})->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Rebuild_BareBox2D)->Apply(RebuildArgs);
BENCHMARK(BM_Rebuild_PhysicsWorld2D)->Apply(RebuildArgs);
BENCHMARK(BM_Rebuild_Composite)->Apply(RebuildArgs);

} // namespace

BENCHMARK_MAIN();
