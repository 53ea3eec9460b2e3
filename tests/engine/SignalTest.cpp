#include "engine/Signal.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using bulwark::engine::ScopedConnection;
using bulwark::engine::Signal;

namespace {

// A signal is emitted by its owner alone; each test owns its own.
template <class... Args>
struct Owner {
    Signal<Owner, Args...> signal;
    void Emit(Args... args) { signal.Emit(args...); }
};

template <class S>
concept EmittableFromOutside = requires(S& s) { s.Emit(); };
static_assert(!EmittableFromOutside<Signal<Owner<>>>, "only the owner emits");

} // namespace

TEST(Signal, SlotsHearInOrderConnectedOnesUntilTheirConnectionGoesAddedOnesForGood) {
    Owner<int> o;
    std::vector<int> heard;
    ScopedConnection a = o.signal.Connect([&](int v) { heard.push_back(v); });
    o.signal.Add([&](int v) { heard.push_back(-v); });
    {
        ScopedConnection b = o.signal.Connect([&](int v) { heard.push_back(v * 10); });
        o.Emit(1);
    }
    o.Emit(2);
    a.Disconnect();
    o.Emit(3);
    EXPECT_EQ(heard, (std::vector<int>{1, -1, 10, 2, -2, -3}));
    EXPECT_EQ(o.signal.ListenerCount(), 1u);
}

TEST(Signal, ConnectionOutlivingItsSignalAndChangesDuringEmitAreSafe) {
    ScopedConnection late;
    std::optional<ScopedConnection> self;
    int calls = 0, lateCalls = 0, added = 0;
    {
        Owner<> o;
        self = o.signal.Connect([&] {
            ++calls;
            self.reset();  // a slot that disconnects itself
            late = o.signal.Connect([&] { ++lateCalls; });
            o.signal.Add([&] { ++added; });
        });
        o.Emit();  // the new slots are heard from the next Emit only
        EXPECT_EQ(lateCalls, 0);
        EXPECT_EQ(added, 0);
        o.Emit();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(lateCalls, 1);
        EXPECT_EQ(added, 1);
    }
    EXPECT_FALSE(late.Connected());
    late.Disconnect();  // the signal is gone: nothing to touch
}
