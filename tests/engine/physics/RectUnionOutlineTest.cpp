/*
 * Checks that RectUnionOutline turns axis-aligned boxes into the boundary loops of their union,
 * fit to serve as collision chains. Outer loops run counter-clockwise and holes clockwise, so the
 * sign of a loop's area tells which it is. Fixed shapes compare vertex counts and areas, while a
 * fuzz run takes each loop through LoopFault() for its form, Box2D and PhysicsWorld2D for
 * acceptance, and Winding() for what is enclosed. LoopFault() has to come first, since Box2D may
 * abort the whole process on a loop that it would report as a plain test failure.
 */
#include "engine/physics/RectUnionOutline.h"

#include "engine/Log.h"
#include "engine/physics/PhysicsWorld2D.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>

namespace bulwark::engine {
namespace {

using Loops = std::vector<std::vector<Vec2>>;

AxisBox Cell(float x, float y) { return {Vec2(x, y), Vec2(0.5f)}; }

// The unit cells of a 15 x 21 field's border, centred on the origin.
std::vector<AxisBox> BorderRing() {
    std::vector<AxisBox> boxes;
    for (int x = -7; x <= 7; ++x)
        for (int y = -10; y <= 10; ++y)
            if (std::abs(x) == 7 || std::abs(y) == 10) boxes.push_back(Cell(float(x), float(y)));
    return boxes;
}

// Drops the order and the starting vertex, so a test need not depend on them. Equal vertices
// collapse, so the size also shows whether all corners are distinct.
std::set<std::pair<float, float>> VertexSet(const std::vector<Vec2>& loop) {
    std::set<std::pair<float, float>> s;
    for (Vec2 v : loop) s.insert({v.x, v.y});
    return s;
}

// Winding number of p over all loops: 1 inside the solid, 0 outside, when outer loops run
// counter-clockwise and holes clockwise.
int Winding(const Loops& loops, Vec2 p) {
    int w = 0;
    for (const auto& loop : loops) {
        for (std::size_t i = 0, n = loop.size(); i < n; ++i) {
            const Vec2 a = loop[i], b = loop[(i + 1) % n];
            const float side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            // Counts edges that cross a ray from p towards +x: upward ones add 1, downward ones
            // subtract 1. The comparison is half open, so a path through a vertex level with p
            // counts once and a horizontal edge not at all. In the middle of the border ring the
            // outer loop gives +1 and the hole -1, so 0.
            if (a.y <= p.y) {
                if (b.y > p.y && side > 0) ++w;
            } else if (b.y <= p.y && side < 0) {
                --w;
            }
        }
    }
    return w;
}

// What Box2D and the ball physics need of every loop; returns a description of the first fault.
std::string LoopFault(const std::vector<Vec2>& loop) {
    const std::size_t n = loop.size();
    if (n < 3) return "fewer than 3 vertices";
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = loop[(i + n - 1) % n], b = loop[i], c = loop[(i + 1) % n];
        // Twice the 0.005 spacing that Box2D refuses, so accepted loops have some margin. The
        // modulo brings in the closing edge from last vertex to first.
        if (glm::length(c - b) <= 0.01f) return "neighbouring vertices within 0.01";
        const Vec2 u = b - a, v = c - b;
        // The cross product over both lengths is the sine of the turn at b: 1 at a right-angled
        // corner, 0 on a straight run. The limit of 1e-3 is about 0.06 degrees.
        if (std::fabs(u.x * v.y - u.y * v.x) <= 1e-3f * glm::length(u) * glm::length(v))
            return "in-line vertex";
    }
    if (std::fabs(RectUnionOutline::SignedArea(loop)) < RectUnionOutline::kMinLoopArea) return "degenerate";
    return {};
}

struct ShapeCase {
    const char* name;
    std::vector<AxisBox> boxes;
    // Expected loops as (vertex count, signed area), in any order.
    std::vector<std::pair<int, float>> loops;
};

class OutlineShapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(OutlineShapes, CornersOnlyWithSolidOnTheLeft) {
    const ShapeCase& c = GetParam();
    Loops loops;
    TraceUnionOutline(c.boxes, loops);
    ASSERT_EQ(loops.size(), c.loops.size());
    std::vector<std::pair<int, float>> got;
    for (const auto& loop : loops) {
        EXPECT_EQ(LoopFault(loop), "");
        got.push_back({int(loop.size()), RectUnionOutline::SignedArea(loop)});
    }
    // Loops may come in any order, so both lists are sorted by vertex count, then area, before
    // they are compared pairwise.
    auto sorted = [](std::vector<std::pair<int, float>> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    const auto want = sorted(c.loops);
    got = sorted(got);
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first) << "loop " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-3f) << "loop " << i;
    }
}

// Areas follow from the boxes: two 2 x 2 boxes sharing a unit square give 4 + 4 - 1 = 7. For the
// ring, 315 less the hole's 247 leaves 68, the number of border cells.
INSTANTIATE_TEST_SUITE_P(
    Shapes, OutlineShapes,
    testing::Values(
        ShapeCase{"SingleBox", {Cell(0, 0)}, {{4, 1.0f}}},
        ShapeCase{"RowOfFive", {Cell(0, 0), Cell(1, 0), Cell(2, 0), Cell(3, 0), Cell(4, 0)}, {{4, 5.0f}}},
        ShapeCase{"LShape", {Cell(0, 0), Cell(1, 0), Cell(0, 1)}, {{6, 3.0f}}},
        ShapeCase{"OverlappingBoxes", {{Vec2(0, 0), Vec2(1, 1)}, {Vec2(1, 1), Vec2(1, 1)}}, {{8, 7.0f}}},
        ShapeCase{"BorderRingHasOuterLoopAndHole", BorderRing(), {{4, -13.0f * 19.0f}, {4, 15.0f * 21.0f}}},
        ShapeCase{"CornerPinchKeepsTwoLoops", {Cell(0, 0), Cell(1, 1)}, {{4, 1.0f}, {4, 1.0f}}},
        ShapeCase{"OtherDiagonalPinch", {Cell(1, 0), Cell(0, 1)}, {{4, 1.0f}, {4, 1.0f}}},
        // A block slid 0.37 up out of a row of three: a step on each side of it.
        ShapeCase{"BlockBetweenCells", {Cell(0, 0), Cell(1, 0.37f), Cell(2, 0)}, {{12, 3.0f}}},
        ShapeCase{"BlockSlidApart", {Cell(0, 0), Cell(1.37f, 0)}, {{4, 1.0f}, {4, 1.0f}}},
        // Edges 0.004 apart are one edge: no 0.004 step in the outline.
        ShapeCase{"NearEqualEdgesMerge", {Cell(0, 0), Cell(1, 0.004f)}, {{4, 2.0f}}},
        ShapeCase{"SliverBoxVanishes", {{Vec2(0, 0), Vec2(0.003f, 0.5f)}}, {}},
        ShapeCase{"Empty", {}, {}}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(RectUnionOutline, SingleBoxVerticesAreItsCornersCounterClockwise) {
    Loops loops;
    TraceUnionOutline(std::vector<AxisBox>{{Vec2(2.0f, -1.0f), Vec2(0.5f, 1.5f)}}, loops);
    ASSERT_EQ(loops.size(), 1u);
    const std::set<std::pair<float, float>> want{{1.5f, -2.5f}, {2.5f, -2.5f}, {2.5f, 0.5f}, {1.5f, 0.5f}};
    EXPECT_EQ(VertexSet(loops[0]), want);
    EXPECT_GT(RectUnionOutline::SignedArea(loops[0]), 0.0f);
}

TEST(RectUnionOutline, PinchVertexIsSharedByTheTwoLoops) {
    Loops loops;
    TraceUnionOutline(std::vector<AxisBox>{Cell(0, 0), Cell(1, 1)}, loops);
    ASSERT_EQ(loops.size(), 2u);
    const auto a = VertexSet(loops[0]), b = VertexSet(loops[1]);
    EXPECT_TRUE(a.count({0.5f, 0.5f}) && b.count({0.5f, 0.5f}));
    // Eight means four distinct corners in each loop, with (0.5, 0.5) counted in both.
    EXPECT_EQ(a.size() + b.size(), 8u);
}

TEST(RectUnionOutline, InvalidBoxesAreSkippedWithAWarning) {
    LogCapture log;
    RectUnionOutline tracer;
    Loops loops;
    const float nan = std::nanf("");
    // One good box stands among a NaN centre, a negative half size and an infinite one. Bad boxes
    // are dropped singly and must not disturb the good one's outline.
    tracer.Trace(std::vector<AxisBox>{Cell(0, 0), {Vec2(nan, 0), Vec2(0.5f)}, {Vec2(3, 0), Vec2(-0.5f, 0.5f)},
                                      {Vec2(5, 0), Vec2(INFINITY, 0.5f)}},
                 loops);
    EXPECT_EQ(tracer.SkippedBoxCount(), 3);
    EXPECT_TRUE(log.Contains("skipped 3 box"));
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_NEAR(RectUnionOutline::SignedArea(loops[0]), 1.0f, 1e-5f);
}

TEST(RectUnionOutline, RebuildReusesLoopStorage) {
    RectUnionOutline tracer;
    Loops loops;
    std::vector<AxisBox> boxes = BorderRing();
    // The lone centre cell adds an island, so the count goes from 3 (outer, hole, island) to 2 and
    // back to 3. The third buffer must outlive the smaller build.
    boxes.push_back(Cell(0, 0));
    tracer.Trace(boxes, loops);
    ASSERT_EQ(loops.size(), 3u);
    std::vector<const Vec2*> before;
    for (const auto& l : loops) before.push_back(l.data());
    // Fewer loops, then as many again: the same buffers come back.
    tracer.Trace(BorderRing(), loops);
    ASSERT_EQ(loops.size(), 2u);
    tracer.Trace(boxes, loops);
    ASSERT_EQ(loops.size(), 3u);
    std::vector<const Vec2*> after;
    for (const auto& l : loops) after.push_back(l.data());
    // Which loop gets which buffer is left open, so the addresses are compared without regard to
    // order.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
}

// Random fields with rows and columns part way through a slide, including offsets a hair
// away from a cell boundary. Every outline must be a valid Box2D loop set (Debian's Box2D
// aborts on vertices within 0.005), have only corner vertices, and enclose exactly the
// union: checked by winding numbers at sample points away from any box edge.
TEST(RectUnionOutline, FuzzedFieldsGiveValidLoopsThatEncloseTheUnion) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Several offsets lie just either side of 0.005 and 0.01, the spacings at which Box2D and
    // LoopFault() refuse neighbouring vertices.
    const float awkward[] = {0.0f, 0.37f, 1e-5f, -1e-5f, 0.004f, 0.0051f, 0.0099f, 0.0101f, 0.5f, 0.999f, 0.2f};
    RectUnionOutline tracer;
    Loops loops;
    std::vector<AxisBox> boxes;
    b2World world(b2Vec2(0.0f, 0.0f));
    PhysicsWorld2D ours;
    const BodyId oursBody = ours.CreateBody({});
    std::vector<b2Vec2> verts;
    int totalLoops = 0;

    for (int iter = 0; iter < 3000; ++iter) {
        boxes.clear();
        const float fill = 0.2f + 0.7f * unit(rng);
        // Mode 0 keeps the grid aligned, 1 shifts whole columns sideways, 2 shifts them vertically
        // by an offset fixed per column, and 3 moves about one cell in five on its own.
        const int mode = iter % 4;
        for (int x = -7; x <= 7; ++x) {
            const float colOffset = mode == 1 ? awkward[rng() % std::size(awkward)] : 0.0f;
            for (int y = -10; y <= 10; ++y) {
                if (unit(rng) > fill) continue;
                float ox = colOffset, oy = 0.0f;
                if (mode == 2) oy = awkward[(x + 7) % std::size(awkward)];
                if (mode == 3 && rng() % 5 == 0) {
                    ox = awkward[rng() % std::size(awkward)] * (rng() % 2 ? 1.0f : -1.0f);
                    oy = (unit(rng) - 0.5f) * 0.03f;
                }
                boxes.push_back(Cell(float(x) + ox, float(y) + oy));
            }
        }
        tracer.Trace(boxes, loops);
        ASSERT_EQ(tracer.SkippedBoxCount(), 0);

        const b2BodyDef bodyDef;
        b2Body* body = world.CreateBody(&bodyDef);
        for (const auto& loop : loops) {
            ASSERT_EQ(LoopFault(loop), "") << "iteration " << iter;
            verts.clear();
            for (Vec2 v : loop) verts.push_back({v.x, v.y});
            // CreateFixture() clones the shape, so the chain can be a local that ends with this
            // pass.
            b2ChainShape chain;
            chain.CreateLoop(verts.data(), int32(verts.size()));
            b2FixtureDef fd;
            fd.shape = &chain;
            body->CreateFixture(&fd);
        }
        world.DestroyBody(body);
        ASSERT_EQ(ours.SetChainLoops(oursBody, loops, {}), int(loops.size()));
        // Box2D flushes its broad-phase move buffer only in a step; without one, removing
        // proxies gets slower with every rebuild.
        world.Step(PhysicsWorld2D::kTimeStep, 8, 3);
        ours.Step();
        totalLoops += int(loops.size());

        for (int s = 0; s < 40; ++s) {
            const Vec2 p(-8.0f + 16.0f * unit(rng), -11.0f + 22.0f * unit(rng));
            bool inside = false, nearEdge = false;
            for (const AxisBox& b : boxes) {
                // Distance past the box's sides on each axis, negative inside. For a cell at the
                // origin, p = (0.2, 0.7) gives (-0.3, 0.2): outside, with no side within 0.03.
                // Closer points are left out because merging near-equal edges can move the outline
                // slightly off the boxes.
                const Vec2 d = glm::abs(p - b.center) - b.halfSize;
                if (std::fabs(d.x) < 0.03f && d.y < 0.03f) nearEdge = true;
                if (std::fabs(d.y) < 0.03f && d.x < 0.03f) nearEdge = true;
                if (d.x < 0 && d.y < 0) inside = true;
            }
            if (nearEdge) continue;
            ASSERT_EQ(Winding(loops, p), inside ? 1 : 0)
                << "iteration " << iter << " at (" << p.x << ", " << p.y << ")";
        }
    }
    // Demands more than one loop per iteration on average, so the run cannot pass on empty
    // outlines.
    EXPECT_GT(totalLoops, 3000);
}

TEST(RectUnionOutline, CleanLoopDropsNearDuplicatesInLineVerticesAndSlivers) {
    struct Case {
        const char* name;
        std::vector<Vec2> loop;
        bool keep;
        std::size_t size;
    };
    // The near duplicate is 0.005 from its neighbour, by offsets of 0.004 and 0.003. The closing
    // case nearly repeats the first vertex at the end, so cleaning has to treat the loop as
    // circular.
    const Case cases[] = {
        {"near duplicate", {{0, 0}, {1, 0}, {1.004f, 0.003f}, {1, 1}, {0, 1}}, true, 4},
        {"in-line", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}}, true, 4},
        {"closing duplicate", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.001f, 0}}, true, 4},
        {"sliver", {{0, 0}, {1, 0}, {1, 0.005f}, {0, 0.005f}}, false, 0},
        {"two points", {{0, 0}, {1, 0}}, false, 0},
    };
    for (const Case& c : cases) {
        std::vector<Vec2> loop = c.loop;
        EXPECT_EQ(RectUnionOutline::CleanLoop(loop), c.keep) << c.name;
        if (c.keep) {
            EXPECT_EQ(loop.size(), c.size) << c.name;
        }
    }
}

} // namespace
} // namespace bulwark::engine
