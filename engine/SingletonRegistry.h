#pragma once
// A World's singletons, one slot per type, each a weak handle: a slot reads as none once
// its component is freed. The World wraps it with the two habits of the game's
// components (World::ClaimPersistent, World::ClaimScene); callers ask
// world().Instance<T>() and skip the call when it is null.
#include "engine/Component.h"
#include "engine/Object.h"

#include <utility>
#include <vector>

namespace bulwark::engine {

class SingletonRegistry {
public:
    template <class T> T* Get() const {
        for (const auto& [key, ref] : slots_)
            if (key == KeyOf<T>()) return static_cast<T*>(ref.Get());
        return nullptr;
    }
    template <class T> void Set(T& self) { Slot(KeyOf<T>()) = Ref<Component>(static_cast<Component*>(&self)); }
    // Empties T's slot when `self` holds it.
    template <class T> void Release(const T& self) {
        for (auto& [key, ref] : slots_)
            if (key == KeyOf<T>() && ref.Get() == static_cast<const Component*>(&self)) ref.Reset();
    }

private:
    using Key = const void*;
    // One address per type: the key needs no type names and no counter shared by Worlds.
    template <class T> static Key KeyOf() {
        static constexpr char tag = 0;
        return &tag;
    }
    Ref<Component>& Slot(Key key) {
        for (auto& [k, ref] : slots_)
            if (k == key) return ref;
        return slots_.emplace_back(key, Ref<Component>()).second;
    }
    std::vector<std::pair<Key, Ref<Component>>> slots_;
};

} // namespace bulwark::engine
