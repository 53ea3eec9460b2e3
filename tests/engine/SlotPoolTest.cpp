#include "engine/SlotPool.h"

#include <gtest/gtest.h>

#include <string>

namespace bulwark::engine {
namespace {

TEST(SlotPoolTest, AHandleToAFreedSlotStaysStaleWhenTheSlotIsReused) {
    SlotPool<std::string> pool;
    EXPECT_FALSE(pool.Live(SlotHandle{})) << "the empty handle names nothing";
    const SlotHandle a = pool.Acquire();
    *pool.Get(a) = "first";
    ASSERT_TRUE(pool.Release(a));
    EXPECT_FALSE(pool.Release(a)) << "freeing twice is refused";
    const SlotHandle b = pool.Acquire();
    EXPECT_EQ(b.index, a.index) << "the slot freed last is reused";
    EXPECT_NE(b.generation, a.generation);
    EXPECT_EQ(pool.Get(a), nullptr);
    ASSERT_NE(pool.Get(b), nullptr);
    EXPECT_EQ(*pool.Get(b), "") << "a reused slot starts from a fresh value";
    EXPECT_FALSE(pool.Live(SlotHandle{b.index, 0}));
}

TEST(SlotPoolTest, AFixedPoolTakesTheSlotItsOwnerPicks) {
    SlotPool<int> pool;
    pool.Grow(4);
    ASSERT_EQ(pool.size(), 4u);
    const SlotHandle third = pool.AcquireAt(2);
    EXPECT_EQ(third.index, 2u);
    EXPECT_TRUE(pool.LiveAt(2));
    EXPECT_FALSE(pool.LiveAt(0));
    const SlotHandle next = pool.Acquire();
    EXPECT_NE(next.index, 2u) << "a taken slot is not handed out again";
    EXPECT_LT(next.index, 4u) << "free slots are used before the pool grows";
    pool.Release(third);
    EXPECT_FALSE(pool.Live(third));
    EXPECT_EQ(pool.size(), 4u);
}

} // namespace
} // namespace bulwark::engine
