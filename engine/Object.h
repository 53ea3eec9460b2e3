#pragma once
// Base of everything the engine owns (objects and components), and the weak handle to it.
//
// Every Object holds a slot in one process-wide handle table; the slot's generation moves
// on when the Object is freed, so a Ref<T> to it reads as none from then on.
// A Ref stays valid while its target is merely *marked* for destruction: destruction
// takes effect at the end of the frame. Objects are made, freed and checked on their
// World's thread; Worlds on several threads share the table safely.
#include "engine/SlotPool.h"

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

    SlotHandle Handle() const { return handle_; }

    // True from Destroy() until the end of the frame, when the object is freed.
    bool IsMarkedForDestroy() const { return marked_; }

protected:
    friend class World;
    bool marked_ = false;

private:
    SlotHandle handle_;
};

namespace detail {
// Whether the Object that held this handle is still there.
bool ObjectLive(SlotHandle handle);
}

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) handle_ = p->Handle();
    }
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return ptr_ && detail::ObjectLive(handle_) ? ptr_ : nullptr; }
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
    SlotHandle handle_;
};

} // namespace bulwark::engine
