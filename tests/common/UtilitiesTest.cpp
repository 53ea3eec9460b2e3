/*
 * Checks the shuffle, the weighted picker, the vector helpers and the linear remap. Where chance
 * is involved, a ScriptedRandom takes over a stream, hands out chosen draws and records the ranges
 * asked for, so the tests pin down both the result and how the random numbers are requested. One
 * shuffle test uses real draws to check the spread.
 */
#include "common/ProbabilityPicker.h"
#include "common/Remap.h"
#include "common/ShuffleArray.h"
#include "common/VectorUtility.h"
#include "engine/Random.h"
#include "tests/common/ScriptedRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace bulwark;
using bulwark::test::ScriptedRandom;

TEST(ShuffleArrayTest, ScriptedDrawsSwapForwardAndAskForTheShrinkingRange) {
    struct Case {
        std::vector<char> input;
        std::vector<int> draws;
        std::vector<char> want;
    };
    // In the four-letter case, draw 3 at index 0 swaps a and d to give d b c a, draw 1 at index 1
    // changes nothing, draw 3 at index 2 gives d b a c, and the last draw leaves d in... place at
    // index 3 as it is.
    const Case cases[] = {
        {{'a'}, {0}, {'a'}},
        {{'a', 'b'}, {1, 1}, {'b', 'a'}},
        {{'a', 'b'}, {0, 1}, {'a', 'b'}},
        {{'a', 'b', 'c', 'd'}, {3, 1, 3, 3}, {'d', 'b', 'a', 'c'}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        // Must be declared before rnd, whose destructor still calls the stream to remove itself as
        // the source.
        engine::Random stream;
        ScriptedRandom rnd(stream);
        rnd.ints.assign(c.draws.begin(), c.draws.end());
        std::vector<char> list = c.input;
        EXPECT_EQ(&ShuffleArray::ShuffleList(stream, list), &list);
        EXPECT_EQ(list, c.want);
        // One draw per element, the last included, from index i up to the size, which is excluded.
        ASSERT_EQ(rnd.intRanges.size(), c.input.size());
        for (std::size_t i = 0; i < rnd.intRanges.size(); ++i)
            EXPECT_EQ(rnd.intRanges[i], std::make_pair(static_cast<int>(i), static_cast<int>(c.input.size())));
    }
    // The array form does the same; a draw outside [i, n) is ignored, not a wild swap.
    engine::Random stream;
    ScriptedRandom rnd(stream);
    // Draw 1 swaps 10 and 20, draw 7 lies outside [1, 3) and is skipped, and draw 2 leaves 30
    // where it is.
    rnd.ints = {1, 7, 2};
    std::array<int, 3> arr{10, 20, 30};
    ShuffleArray::ShuffleArr(stream, arr);
    EXPECT_EQ(arr, (std::array<int, 3>{20, 10, 30}));
}

TEST(ShuffleArrayTest, EveryOrderOfThreeIsAboutEquallyLikely) {
    engine::Random stream(7);
    std::map<std::string, int> seen;
    const int runs = 6000;
    for (int i = 0; i < runs; ++i) {
        std::string s = "abc";
        ShuffleArray::ShuffleArr(stream, s);
        ++seen[s];
    }
    ASSERT_EQ(seen.size(), 6u);
    // The expected count is 1000 for each order with a standard deviation of about 29, so 120
    // leaves room for chance but not for a biased shuffle.
    for (const auto& [order, n] : seen) EXPECT_NEAR(n, runs / 6, 120) << order;
}

TEST(ProbabilityPickerTest, WeightsRangesAndBoundaries) {
    struct Case {
        std::vector<float> probabilities;
        float equalize;
        bool favorLow;
        float draw;
        int want;
        float wantSum;
    };
    // The weights lie end to end from 0, and the draw picks the span it falls in: 0.2 and 0.8
    // cover 0 to 0.2 and 0.2 to 1, so 0.5 gives index 1. With equalize at 0 the three entries
    // weigh 1 each, so 2.5 falls in the third. With no entries, or when nothing matches, the
    // answer is 0.
    const Case cases[] = {
        {{0.2f, 0.8f}, 1, false, 0.2f, 0, 1.0f},   // shared boundary: the earlier entry
        {{0.2f, 0.8f}, 1, false, 0.5f, 1, 1.0f},
        {{0.2f, 0.8f}, 1, true, 0.5f, 0, 1.0f},    // weights 0.8, 0.2
        {{0.0f, 1.0f}, 1, false, 0.0f, 0, 1.0f},   // weight 0 still owns the point 0
        {{0.0f, 1.0f}, 1, false, 0.3f, 1, 1.0f},
        {{0.5f, 0.5f, 0.5f}, 0, false, 2.5f, 2, 3.0f},
        {{}, 1, false, 0.0f, 0, 0.0f},
        {{-0.5f, 0.5f}, 0.5f, false, 0.1f, 0, NAN},  // NaN weight: nothing matches
    };
    for (const auto& c : cases) {
        engine::Random stream;
        ScriptedRandom rnd(stream);
        rnd.floats = {c.draw};
        EXPECT_EQ(ProbabilityPicker::GetIDByProbability(stream, c.probabilities, c.equalize, c.favorLow), c.want)
            << "draw " << c.draw;
        ASSERT_EQ(rnd.floatRanges.size(), 1u);
        EXPECT_EQ(rnd.floatRanges[0].first, 0.0f);
        // NaN is near nothing, itself included, so it needs a check of its own.
        if (std::isnan(c.wantSum)) EXPECT_TRUE(std::isnan(rnd.floatRanges[0].second));
        else EXPECT_NEAR(rnd.floatRanges[0].second, c.wantSum, 1e-6);
    }
}

TEST(VectorUtilityTest, AnglesAreDegreesCounterClockwise) {
    struct Case {
        engine::Vec2 got, want;
    };
    const Case cases[] = {
        {VectorUtility::Vector2FromAngle(90), {0, 1}},
        {VectorUtility::Vector2FromAngle(0), {1, 0}},
        {VectorUtility::Vector2FromAngle(-180), {-1, 0}},
        {VectorUtility::RotateVector2ByAngle({1, 0}, 90), {0, 1}},
        {VectorUtility::RotateVector2ByAngle({0, 1}, -90), {1, 0}},
        {VectorUtility::RotateVector2ByAngle({2, 0}, 45), {std::sqrt(2.0f), std::sqrt(2.0f)}},
    };
    // Sine and cosine in floating point don't give exact zeros at 90 or 180 degrees, hence the
    // tolerance.
    for (const auto& c : cases) {
        EXPECT_NEAR(c.got.x, c.want.x, 1e-5);
        EXPECT_NEAR(c.got.y, c.want.y, 1e-5);
    }
}

TEST(RemapTest, LinearAndUnclamped) {
    // Values outside the input range carry on along the line: 15 is 1.5 times the way from 0 to
    // 10, which gives 100 + 1.5 * 100 = 250. An input range of no width gives a result that isn't
    // finite, so callers must rule it out.
    EXPECT_FLOAT_EQ(Remap::RemapFloat(5, 0, 10, 100, 200), 150);
    EXPECT_FLOAT_EQ(Remap::RemapFloat(15, 0, 10, 100, 200), 250);
    EXPECT_FLOAT_EQ(Remap::RemapFloat(-5, 0, 10, 200, 100), 250);
    EXPECT_FALSE(std::isfinite(Remap::RemapFloat(1, 3, 3, 0, 1)));
}
