#include "engine/Dispatcher.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

using namespace bulwark::engine;
using bulwark::test::TestWorld;

namespace {

struct Announcer;
struct Ping {
    using Owner = Announcer;
    int value;
};
struct Pong {
    using Owner = Announcer;
};

// Only the owner can make the key, so only it can emit.
static_assert(!std::is_default_constructible_v<EmitKey<Ping>>);

struct Announcer : Component {
    void SendPing(int v) { world().events().Emit<Ping>({}, {v}); }
    void SendPong() { world().events().Emit<Pong>({}, {}); }
};

// Listens from enable to disable, never knowing who announces.
struct Listener : Component {
    std::vector<std::string> heard;
    ScopedConnection ping, pong;
    void OnEnable() override {
        ping = world().events().Connect<Ping>([this](const Ping& e) { heard.push_back("ping " + std::to_string(e.value)); });
        pong = world().events().Connect<Pong>([this](const Pong&) { heard.push_back("pong"); });
    }
    void OnDisable() override {
        ping.Disconnect();
        pong.Disconnect();
    }
};

} // namespace

TEST(Dispatcher, ListenersHearTheirTypeInTheirWorldWhileEnabled) {
    TestWorld a, b;
    auto& announcer = a.world.CreateObject("announcer").AddComponent<Announcer>();
    auto& other = b.world.CreateObject("announcer").AddComponent<Announcer>();
    auto& listener = a.world.CreateObject("listener").AddComponent<Listener>();
    auto& elsewhere = b.world.CreateObject("listener").AddComponent<Listener>();
    announcer.SendPing(1);
    announcer.SendPong();
    other.SendPing(2);
    listener.SetEnabled(false);
    announcer.SendPing(3);
    listener.SetEnabled(true);
    announcer.SendPing(4);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"ping 1", "pong", "ping 4"}));
    EXPECT_EQ(elsewhere.heard, (std::vector<std::string>{"ping 2"}));
    EXPECT_EQ(a.world.events().ListenerCount<Ping>(), 1u);
    a.world.Destroy(listener.gameObject());
    a.Frames(1);
    EXPECT_EQ(a.world.events().ListenerCount<Ping>(), 0u) << "gone with its listener";
    announcer.SendPing(5);  // nobody there
    EXPECT_EQ(b.world.events().ListenerCount<Ping>(), 1u);
}

// A listener may connect to a type nobody has heard yet while an event is delivered:
// the new channel does not disturb the one being emitted, and hears from its next Emit.
TEST(Dispatcher, ConnectingANewTypeDuringAnEmitIsSafe) {
    TestWorld t;
    auto& announcer = t.world.CreateObject("announcer").AddComponent<Announcer>();
    std::vector<ScopedConnection> later;
    int pings = 0, pongs = 0;
    ScopedConnection first = t.world.events().Connect<Ping>([&](const Ping&) {
        ++pings;
        later.push_back(t.world.events().Connect<Pong>([&](const Pong&) { ++pongs; }));
        later.push_back(t.world.events().Connect<Ping>([&](const Ping&) { ++pings; }));
    });
    announcer.SendPing(1);
    EXPECT_EQ(pings, 1);
    announcer.SendPong();
    EXPECT_EQ(pongs, 1);
}
