#include "engine/Signal.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using bulwark::engine::ScopedConnection;
using bulwark::engine::Signal;

TEST(Signal, SlotsHearInConnectionOrderUntilTheirConnectionGoes) {
    Signal<int> signal;
    std::vector<int> heard;
    ScopedConnection a = signal.Connect([&](int v) { heard.push_back(v); });
    {
        ScopedConnection b = signal.Connect([&](int v) { heard.push_back(v * 10); });
        signal.Emit(1);
    }
    signal.Emit(2);
    a.Disconnect();
    signal.Emit(3);
    EXPECT_EQ(heard, (std::vector<int>{1, 10, 2}));
    EXPECT_EQ(signal.ListenerCount(), 0u);
}

TEST(Signal, ConnectionOutlivingItsSignalAndChangesDuringEmitAreSafe) {
    ScopedConnection late;
    std::optional<ScopedConnection> self;
    int calls = 0, lateCalls = 0;
    {
        Signal<> signal;
        self = signal.Connect([&] {
            ++calls;
            self.reset();  // a slot that disconnects itself
            late = signal.Connect([&] { ++lateCalls; });
        });
        signal.Emit();  // the new slot is heard from the next Emit only
        EXPECT_EQ(lateCalls, 0);
        signal.Emit();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(lateCalls, 1);
    }
    EXPECT_FALSE(late.Connected());
    late.Disconnect();  // the signal is gone: nothing to touch
}
