#pragma once
// A scene-configured list of callbacks, invoked in the order they were added.
// Callbacks may add or remove listeners while the list is being invoked: additions
// run from the next Invoke, removals take effect at once.
#include <cstdint>
#include <functional>
#include <vector>

namespace bulwark::engine {

template <class... Args>
class EventList {
public:
    using Callback = std::function<void(Args...)>;
    using ListenerId = std::uint32_t;

    ListenerId Add(Callback cb) {
        entries_.push_back({++nextId_, std::move(cb)});
        return nextId_;
    }
    void Remove(ListenerId id) {
        for (auto& e : entries_)
            if (e.id == id) e.id = 0;
        if (depth_ == 0) Compact();
    }
    void Clear() {
        for (auto& e : entries_) e.id = 0;
        if (depth_ == 0) Compact();
    }
    bool Empty() const {
        for (const auto& e : entries_)
            if (e.id) return false;
        return true;
    }
    std::size_t Count() const {
        std::size_t n = 0;
        for (const auto& e : entries_) n += e.id != 0;
        return n;
    }
    void Invoke(Args... args) {
        ++depth_;
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (entries_[i].id == 0) continue;
            // Copy: the callback may add to the list, which can reallocate it.
            Callback cb = entries_[i].cb;
            cb(args...);
        }
        if (--depth_ == 0) Compact();
    }

private:
    struct Entry {
        ListenerId id;
        Callback cb;
    };
    void Compact() { std::erase_if(entries_, [](const Entry& e) { return e.id == 0; }); }
    std::vector<Entry> entries_;
    ListenerId nextId_ = 0;
    int depth_ = 0;
};

} // namespace bulwark::engine
