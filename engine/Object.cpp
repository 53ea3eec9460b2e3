#include "engine/Object.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace bulwark::engine {

namespace {

// The handles of every World's objects, with SlotPool's rule: a slot's generation moves
// on each time it is freed, never to 0. Worlds on other threads take and free slots at
// the same time, so that is locked. Checking a handle is not: a World checks handles to
// its own objects, whose slots only its own thread changes, and the slots sit in chunks
// that never move, each holding its live generation (0: free) in an atomic.
class ObjectTable {
public:
    SlotHandle Acquire() {
        const std::lock_guard lock(mutex_);
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (size_ == kChunks * kChunkSize) {
                std::fputs("bulwark: error: more live objects than the handle table holds\n", stderr);
                std::abort();
            }
            index = size_++;
            if (index % kChunkSize == 0) chunks_[index / kChunkSize].store(new Slot[kChunkSize], std::memory_order_release);
        }
        Slot& s = At(index);
        s.live.store(s.generation, std::memory_order_release);
        return {index, s.generation};
    }

    void Release(SlotHandle h) {
        const std::lock_guard lock(mutex_);
        if (!Live(h)) return;
        Slot& s = At(h.index);
        s.live.store(0, std::memory_order_release);
        if (++s.generation == 0) s.generation = 1;
        free_.push_back(h.index);
    }

    bool Live(SlotHandle h) const {
        if (h.generation == 0 || h.index >= kChunks * kChunkSize) return false;
        const Slot* chunk = chunks_[h.index / kChunkSize].load(std::memory_order_acquire);
        return chunk && chunk[h.index % kChunkSize].live.load(std::memory_order_acquire) == h.generation;
    }

private:
    struct Slot {
        std::atomic<std::uint32_t> live{0};
        std::uint32_t generation = 1;  // the next live one; under the lock
    };
    static constexpr std::uint32_t kChunkSize = 1u << 12;
    static constexpr std::uint32_t kChunks = 1u << 16;  // 2^28 live objects at most

    Slot& At(std::uint32_t index) { return chunks_[index / kChunkSize].load(std::memory_order_relaxed)[index % kChunkSize]; }

    std::mutex mutex_;
    std::array<std::atomic<Slot*>, kChunks> chunks_{};  // kept to the end of the process
    std::vector<std::uint32_t> free_;
    std::uint32_t size_ = 0;
};

ObjectTable& Table() {
    static ObjectTable table;
    return table;
}

} // namespace

Object::Object() : handle_(Table().Acquire()) {}

Object::~Object() { Table().Release(handle_); }

bool detail::ObjectLive(SlotHandle handle) { return Table().Live(handle); }

} // namespace bulwark::engine
