#include "engine/Object.h"

namespace bulwark::engine {

namespace {
struct NoPayload {};
SlotPool<NoPayload>& Table() {
    static SlotPool<NoPayload> table;
    return table;
}
} // namespace

Object::Object() : handle_(Table().Acquire()) {}

Object::~Object() { Table().Release(handle_); }

bool detail::ObjectLive(SlotHandle handle) { return Table().Live(handle); }

} // namespace bulwark::engine
