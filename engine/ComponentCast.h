#pragma once
// dynamic_cast<T*> for components, with the answer for each concrete class remembered.
// The runtime's own cast compares type names along the class tree on every miss, and
// the scene searches (FindObjectsOfType, GetComponent) are nearly all misses. Main
// thread only, like the rest of the object model.
#include <array>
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
        struct Slot {
            const std::type_info* type = nullptr;
            bool match = false;
        };
        static std::array<Slot, 64> cache{};  // direct-mapped by the class's type record
        Slot& slot = cache[(reinterpret_cast<std::uintptr_t>(type) >> 4) & 63];
        if (slot.type != type) {
            T* t = dynamic_cast<T*>(c);
            slot = {type, t != nullptr};
            return t;
        }
        return slot.match ? dynamic_cast<T*>(c) : nullptr;
    }
}

} // namespace bulwark::engine
