#pragma once
// A World's announcements, keyed by event type. An event is a plain struct that names
// the one class allowed to announce it:
//     struct GameOver { using Owner = GameStateManager; };
// A listener connects by type and keeps the ScopedConnection (made in OnEnable, dropped
// in OnDisable or with the listener); it never needs the announcer's instance. Only the
// owner can emit: Emit takes an EmitKey<E>, which only E::Owner can make
// (`world().events().Emit<GameOver>({}, {})`).
//
// Listeners hear an event in the order they connected; connecting or disconnecting
// during an Emit behaves as for Signal. The World's thread only.
#include "engine/Signal.h"

#include <memory>
#include <utility>
#include <vector>

namespace bulwark::engine {

template <class E>
class EmitKey {
    friend typename E::Owner;
    EmitKey() {}
};

class Dispatcher {
public:
    template <class E, class F>
    [[nodiscard]] ScopedConnection Connect(F&& listener) {
        return Channel<E>().signal.Connect(std::forward<F>(listener));
    }

    template <class E>
    void Emit(EmitKey<E>, const E& event) {
        if (auto* c = Find<E>()) c->signal.Emit(event);
    }

    template <class E>
    std::size_t ListenerCount() const {
        const auto* c = Find<E>();
        return c ? c->signal.ListenerCount() : 0;
    }

private:
    struct ChannelBase {
        virtual ~ChannelBase() = default;
    };
    template <class E>
    struct TypedChannel final : ChannelBase {
        Signal<Dispatcher, const E&> signal;
    };
    using Key = const void*;
    // One address per event type, as in SingletonRegistry.
    template <class E>
    static Key KeyOf() {
        static constexpr char tag = 0;
        return &tag;
    }
    template <class E>
    TypedChannel<E>* Find() const {
        for (const auto& [key, channel] : channels_)
            if (key == KeyOf<E>()) return static_cast<TypedChannel<E>*>(channel.get());
        return nullptr;
    }
    template <class E>
    TypedChannel<E>& Channel() {
        if (auto* c = Find<E>()) return *c;
        auto owned = std::make_unique<TypedChannel<E>>();
        TypedChannel<E>& ref = *owned;
        channels_.emplace_back(KeyOf<E>(), std::move(owned));
        return ref;
    }

    std::vector<std::pair<Key, std::unique_ptr<ChannelBase>>> channels_;
};

} // namespace bulwark::engine
