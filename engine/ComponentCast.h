#pragma once
// dynamic_cast<T*> for components, with the answer for each concrete class remembered.
// The runtime's own cast compares type names along the class tree on every miss, and
// the scene searches (FindObjectsOfType, GetComponent) are nearly all misses. Worlds
// on other threads share the cache: each slot is one word (the type record's address,
// its low bit the answer), so a reader sees a whole slot or an empty one.
#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace bulwark::engine {

template <class T, class C> T* ComponentCast(C* c) {
    if constexpr (std::is_base_of_v<T, C>) {
        return c;
    } else {
        if (!c) return nullptr;
        const std::type_info* type = &typeid(*c);
        if (type == &typeid(T)) return static_cast<T*>(c);
        static_assert(alignof(std::type_info) >= 2, "the low bit of a type record's address is free");
        static std::array<std::atomic<std::uintptr_t>, 64> cache{};  // direct-mapped by the type record
        const auto key = reinterpret_cast<std::uintptr_t>(type);
        std::atomic<std::uintptr_t>& slot = cache[(key >> 4) & 63];
        const std::uintptr_t seen = slot.load(std::memory_order_relaxed);
        if ((seen & ~std::uintptr_t{1}) != key) {
            T* t = dynamic_cast<T*>(c);
            slot.store(key | (t != nullptr), std::memory_order_relaxed);
            return t;
        }
        return (seen & 1) ? dynamic_cast<T*>(c) : nullptr;
    }
}

} // namespace bulwark::engine
