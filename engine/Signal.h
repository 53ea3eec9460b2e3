#pragma once
// A list of callbacks that only its owner calls: Signal<Owner, Args...> is emitted by
// Owner alone (a widget's click, a panel's arrival). Announcements between subsystems
// go through the World's Dispatcher, which is built on it.
//
// Two ways in: Connect returns a ScopedConnection that the listener keeps (as a member,
// made in its OnEnable) and is disconnected when it goes: disabled, destroyed, or the
// signal itself gone first. Add, for what a scene builder wires, is heard for as long as
// the signal lives.
//
// Emit calls the live slots in the order they were connected or added. Slots may
// connect or disconnect during an Emit: new slots are heard from the next Emit, removed
// ones at once. The owning World's thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace bulwark::engine {

class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(std::weak_ptr<void> state, void (*disconnect)(void*, std::uint32_t), std::uint32_t id)
        : state_(std::move(state)), disconnect_(disconnect), id_(id) {}
    ~ScopedConnection() { Disconnect(); }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ScopedConnection(ScopedConnection&& o) noexcept { *this = std::move(o); }
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            Disconnect();
            state_ = std::move(o.state_);
            disconnect_ = std::exchange(o.disconnect_, nullptr);
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }

    void Disconnect() {
        if (auto s = state_.lock(); s && disconnect_) disconnect_(s.get(), id_);
        state_.reset();
        disconnect_ = nullptr;
        id_ = 0;
    }
    bool Connected() const { return id_ != 0 && !state_.expired(); }

private:
    std::weak_ptr<void> state_;
    void (*disconnect_)(void*, std::uint32_t) = nullptr;
    std::uint32_t id_ = 0;
};

template <class Owner, class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() : state_(std::make_shared<State>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] ScopedConnection Connect(Slot slot) {
        return ScopedConnection(std::weak_ptr<void>(state_), &Signal::DisconnectSlot, Push(std::move(slot)));
    }
    void Add(Slot slot) { Push(std::move(slot)); }

    std::size_t ListenerCount() const {
        std::size_t n = 0;
        for (const auto& s : state_->slots) n += s.id != 0;
        return n;
    }

private:
    friend Owner;

    void Emit(Args... args) {
        // Holding the state keeps it alive if a slot destroys the signal's owner.
        std::shared_ptr<State> state = state_;
        ++state->depth;
        const std::size_t n = state->slots.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (state->slots[i].id == 0) continue;
            Slot slot = state->slots[i].fn;  // a slot may connect others and move the vector
            slot(args...);
        }
        if (--state->depth == 0) state->Compact();
    }

    std::uint32_t Push(Slot slot) {
        const std::uint32_t id = ++state_->nextId;
        state_->slots.push_back({id, std::move(slot)});
        return id;
    }

    struct Entry {
        std::uint32_t id;
        Slot fn;
    };
    struct State {
        std::vector<Entry> slots;
        std::uint32_t nextId = 0;
        int depth = 0;
        void Compact() { std::erase_if(slots, [](const Entry& e) { return e.id == 0; }); }
    };
    static void DisconnectSlot(void* raw, std::uint32_t id) {
        auto* state = static_cast<State*>(raw);
        for (auto& e : state->slots)
            if (e.id == id) e.id = 0;
        if (state->depth == 0) state->Compact();
    }

    std::shared_ptr<State> state_;
};

} // namespace bulwark::engine
