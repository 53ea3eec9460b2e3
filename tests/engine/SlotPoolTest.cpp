/*
 * Checks how SlotPool hands out, frees and reuses slots through handles made of an index and a
 * generation. Reusing a slot keeps its index but changes its generation, which is how an old
 * handle is told from the new one. The tests acquire, release and acquire again, then compare both
 * handles and the stored values. They also cover slots picked by index, generations that wrap,
 * walking the pool by index, and values that bring their own Reset.
 */
#include "engine/SlotPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    // Generation 0 never matches a slot, even with the index of a live one; the generations handed
    // out start at 1.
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
    // Slot 2 was taken by index and not through Acquire, so Acquire has to notice that and choose
    // among 0, 1 and 3.
    const SlotHandle next = pool.Acquire();
    EXPECT_NE(next.index, 2u) << "a taken slot is not handed out again";
    EXPECT_LT(next.index, 4u) << "free slots are used before the pool grows";
    pool.Release(third);
    EXPECT_FALSE(pool.Live(third));
    EXPECT_EQ(pool.size(), 4u);
}

TEST(SlotPoolTest, GenerationsWrapPastTheLargestToOneAndNeverNameNoSlot) {
    SlotPool<int, 3> pool;  // wraps after 3 so the test can reach it
    std::vector<std::uint32_t> seen;
    SlotHandle h = pool.Acquire();
    for (int i = 0; i < 7; ++i) {
        seen.push_back(h.generation);
        pool.Release(h);
        // With one slot in use at a time, index 0 comes back on each round and only the generation
        // moves. The seventh round records 1 and then acquires generation 2, which h holds after
        // the loop.
        h = pool.Acquire();
        EXPECT_EQ(h.index, 0u);
    }
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 3, 1, 2, 3, 1}));
    EXPECT_TRUE(pool.Live(h));
    // Tries the generation that follows the live one, wrapping 3 to 1 as the pool does. Here h has
    // 2, so 3 is tried, and a handle from the future must not be live either.
    EXPECT_FALSE(pool.Live({0, h.generation == 3 ? 1u : h.generation + 1}));
}

TEST(SlotPoolTest, APassByIndexSeesExactlyTheLiveSlots) {
    SlotPool<int> pool;
    std::vector<SlotHandle> handles;
    for (int i = 0; i < 6; ++i) {
        handles.push_back(pool.Acquire());
        *pool.Get(handles.back()) = i;
    }
    pool.Release(handles[1]);
    pool.Release(handles[4]);
    std::vector<int> live;
    for (std::uint32_t i = 0; i < pool.size(); ++i)
        if (pool.LiveAt(i)) {
            EXPECT_EQ(pool.Get(pool.HandleAt(i)), &pool[i]) << "a live slot's handle reaches it";
            live.push_back(pool[i]);
        }
    EXPECT_EQ(live, (std::vector<int>{0, 2, 3, 5}));
    // HandleAt pairs the index with the slot's present generation, so matching generations alone
    // is not enough: the slot must also be taken.
    EXPECT_EQ(pool.Get(pool.HandleAt(1)), nullptr) << "a free slot's current handle names nothing";
}

TEST(SlotPoolTest, AValueWithItsOwnResetKeepsItsMemoryWhenTheSlotIsReused) {
    struct Bag {
        std::vector<int> items;
        int resets = 0;
        // Clearing a vector keeps its capacity, so the block that held 100 items is still there
        // for the next holder, where assigning a fresh Bag could give it up.
        void Reset() {
            items.clear();
            ++resets;
        }
    };
    SlotPool<Bag> pool;
    const SlotHandle a = pool.Acquire();
    pool.Get(a)->items.assign(100, 7);
    const int* memory = pool.Get(a)->items.data();
    pool.Release(a);
    const SlotHandle b = pool.Acquire();
    EXPECT_TRUE(pool.Get(b)->items.empty());
    EXPECT_EQ(pool.Get(b)->items.data(), memory) << "reuse allocates nothing";
    EXPECT_GE(pool.Get(b)->items.capacity(), 100u);
}

} // namespace
} // namespace bulwark::engine
