#include "content/autoplay/ShotPlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace bulwark;
using content::ShotPlanner;
using Object = ShotPlanner::Object;

namespace {

const ShotPlanner::Field kField{};  // the default field: 15 by 21 cells, save zone 2

const Object* At(const std::vector<Object>& objects, int x, int y) {
    for (const Object& o : objects)
        if (o.x == x && o.y == y) return &o;
    return nullptr;
}

} // namespace

// A ball reflects off the face it meets and takes one hit point from that cell; the
// balls of a volley fly one after the other on what the ones before left.
TEST(ShotPlannerTest, AVolleyWearsDownWhatItMeetsBallByBall) {
    struct Case {
        const char* what;
        std::vector<Object> field;
        engine::Vec2 dir;
        int balls;
        std::vector<Object> left;  // what stands afterwards, with its health
        int pickups;
    } cases[] = {
        {"straight up at one block: one hit a ball, then the rest fly out",
         {{0, 4, 3}}, {0, 1}, 5, {}, 0},
        {"the first block in the line shields the one behind it",
         {{0, 4, 9}, {0, 7, 2}}, {0, 1}, 5, {{0, 4, 4}, {0, 7, 2}}, 0},
        {"a pickup hit once is taken; the ball goes on, back across the field",
         {{4, 0, 1, true}, {-4, 0, 5}}, {1, 0}, 2, {{-4, 0, 4}}, 1},
        {"a ball past everything leaves the field",
         {{3, 3, 4}}, {0, -1}, 5, {{3, 3, 4}}, 0},
        {"a bank shot: off the wall above onto the block beside the line",
         {{-1, 5, 9}, {0, 5, 9}, {1, 5, 9}, {2, 5, 9}, {3, 5, 9}, {3, 2, 1}},
         engine::Vec2(1, 3) / std::sqrt(10.0f), 1, {{-1, 5, 9}, {0, 5, 9}, {1, 5, 8}, {2, 5, 9}, {3, 5, 9}}, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Object> field = c.field;
        EXPECT_EQ(ShotPlanner::PlayVolley(kField, field, c.dir, c.balls), c.pickups);
        ASSERT_EQ(field.size(), c.left.size());
        for (const Object& want : c.left) {
            const Object* got = At(field, want.x, want.y);
            ASSERT_NE(got, nullptr) << want.x << "," << want.y;
            EXPECT_EQ(got->health, want.health) << want.x << "," << want.y;
        }
    }
}

// The plan takes away first what would end the game at the next advance, then what
// comes next, weighted by health; a direction that reaches nothing is never chosen
// while something can be hit.
TEST(ShotPlannerTest, PlansForTheMostThreateningObjectFirst) {
    struct Case {
        const char* what;
        std::vector<Object> field;
        int balls;
        int mustGoX, mustGoY;  // the object that the chosen volley must take away
    } cases[] = {
        {"a weak block one cell from the zone before a strong one far off",
         {{-3, 0, 1}, {0, 9, 9}, {6, -8, 9}}, 3, -3, 0},
        {"a pickup about to enter the zone ends the game too",
         {{0, -3, 1, true}, {5, 5, 2}}, 1, 0, -3},
        {"of two blocks one cell away, the volley clears the one it can",
         {{3, 3, 2}, {-6, 3, 30}}, 4, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::Vec2 dir = ShotPlanner::Plan(kField, c.field, c.balls);
        EXPECT_NEAR(std::hypot(dir.x, dir.y), 1.0f, 1e-4f);
        std::vector<Object> after = c.field;
        ShotPlanner::PlayVolley(kField, after, dir, c.balls);
        EXPECT_EQ(At(after, c.mustGoX, c.mustGoY), nullptr) << "aimed at (" << dir.x << ", " << dir.y << ")";
        EXPECT_LT(ShotPlanner::Threat(kField, after, 0), ShotPlanner::Threat(kField, c.field, 0));
    }
}
