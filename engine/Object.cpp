#include "engine/Object.h"

#include <vector>

namespace bulwark::engine {

namespace {
struct SlotTable {
    std::vector<std::uint32_t> generations;
    std::vector<std::uint32_t> freeList;
};
SlotTable& Table() {
    static SlotTable table;
    return table;
}
} // namespace

Object::Object() {
    auto& t = Table();
    if (!t.freeList.empty()) {
        slot_ = t.freeList.back();
        t.freeList.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(t.generations.size());
        t.generations.push_back(1);
    }
    gen_ = t.generations[slot_];
}

Object::~Object() {
    auto& t = Table();
    ++t.generations[slot_];
    t.freeList.push_back(slot_);
}

std::uint32_t detail::SlotGeneration(std::uint32_t slot) {
    const auto& g = Table().generations;
    return slot < g.size() ? g[slot] : 0;
}

} // namespace bulwark::engine
