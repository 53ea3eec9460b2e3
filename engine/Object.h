#pragma once
// Base of everything the engine owns (objects and components), and the weak handle to it.
//
// Every Object holds a slot in one process-wide table; the slot's generation counter
// goes up when the Object is freed, so a Ref<T> to it reads as none from then on.
// A Ref stays valid while its target is merely *marked* for destruction: destruction
// takes effect at the end of the frame. Main thread only.
#include <cstdint>
#include <cstddef>
#include <type_traits>

namespace bulwark::engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint32_t SlotIndex() const { return slot_; }
    std::uint32_t Generation() const { return gen_; }

    // True from Destroy() until the end of the frame, when the object is freed.
    bool IsMarkedForDestroy() const { return marked_; }

protected:
    friend class World;
    bool marked_ = false;

private:
    std::uint32_t slot_;
    std::uint32_t gen_;
};

namespace detail {
// Generation of a slot right now; a freed Object's slot has moved on.
std::uint32_t SlotGeneration(std::uint32_t slot);
}

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) {
            slot_ = p->SlotIndex();
            gen_ = p->Generation();
        }
    }
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return ptr_ && detail::SlotGeneration(slot_) == gen_ ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when it points at something that is alive and not marked for destruction.
    bool Live() const {
        T* p = Get();
        return p && !p->IsMarkedForDestroy();
    }
    void Reset() { ptr_ = nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    T* ptr_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t gen_ = 0;
};

} // namespace bulwark::engine
