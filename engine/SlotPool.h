#pragma once
// Slots of T reached through generation-checked handles: the one pool behind objects,
// routines and audio voices. A slot's generation starts at 1 and moves on each time the
// slot is freed (after the largest value it comes back to 1: 0 never names a slot), so
// a handle to a freed slot reads as stale, until that one slot has been reused 2^32 - 1
// times. Acquire reuses the slot freed last or adds one; a fixed pool that picks its own
// slot (the audio voices) makes its slots with Grow and takes one with AcquireAt.
// Acquiring resets the value: through its Reset() when T has one (to keep memory the
// value holds, so reuse allocates nothing), else to T{}; freeing leaves it for the owner.
// Main thread only; nothing allocates once the pool has reached its working size.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace bulwark::engine {

struct SlotHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0: no slot
    bool IsValid() const { return generation != 0; }
    friend bool operator==(const SlotHandle&, const SlotHandle&) = default;
};

// kMaxGeneration is where generations wrap back to 1 (small only in tests of the wrap).
template <class T, std::uint32_t kMaxGeneration = UINT32_MAX>
class SlotPool {
public:
    void Reserve(std::size_t n) {
        slots_.reserve(n);
        free_.reserve(n);
    }
    // Adds free slots up to n in all.
    void Grow(std::uint32_t n) {
        while (size() < n) {
            free_.push_back(size());
            slots_.emplace_back();
        }
    }

    SlotHandle Acquire() {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = size();
            slots_.emplace_back();
        }
        return Take(index);
    }
    // Takes the free slot at index (< size()).
    SlotHandle AcquireAt(std::uint32_t index) {
        std::erase(free_, index);
        return Take(index);
    }
    // False when h names no live slot.
    bool Release(SlotHandle h) {
        if (!Live(h)) return false;
        Slot& s = slots_[h.index];
        s.live = false;
        s.generation = s.generation == kMaxGeneration ? 1 : s.generation + 1;
        free_.push_back(h.index);
        return true;
    }

    bool Live(SlotHandle h) const {
        return h.index < slots_.size() && slots_[h.index].live && slots_[h.index].generation == h.generation;
    }
    T* Get(SlotHandle h) { return Live(h) ? &slots_[h.index].value : nullptr; }
    const T* Get(SlotHandle h) const { return Live(h) ? &slots_[h.index].value : nullptr; }

    // By index, live or free: for passes over the whole pool.
    std::uint32_t size() const { return static_cast<std::uint32_t>(slots_.size()); }
    bool LiveAt(std::uint32_t index) const { return slots_[index].live; }
    SlotHandle HandleAt(std::uint32_t index) const { return {index, slots_[index].generation}; }
    T& operator[](std::uint32_t index) { return slots_[index].value; }
    const T& operator[](std::uint32_t index) const { return slots_[index].value; }

private:
    struct Slot {
        T value{};
        std::uint32_t generation = 1;
        bool live = false;
    };
    SlotHandle Take(std::uint32_t index) {
        Slot& s = slots_[index];
        if constexpr (requires { s.value.Reset(); })
            s.value.Reset();
        else
            s.value = T{};
        s.live = true;
        return {index, s.generation};
    }

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

} // namespace bulwark::engine
