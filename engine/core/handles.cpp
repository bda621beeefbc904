// The process-wide handle table: a slot per live engine object, with a generation that moves
// on when the object dies so every old Ref reads none.
#include <vector>

#include "engine/core/access.h"
#include "platform/engine/handle.h"

namespace drelk {
namespace {
struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};
struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never handed out: it means none
    std::vector<std::uint32_t> free;
};
Table& GetTable() {
    static Table table;
    return table;
}
}  // namespace

Object* RefBase::Resolve() const {
    const Table& t = GetTable();
    if (index == 0 || index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[index];
    return s.generation == generation ? s.object : nullptr;
}

Object::Object() {
    Table& t = GetTable();
    std::uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index].object = this;
    handle_ = {index, t.slots[index].generation};
}

void RetireHandle(RefBase& handle) {
    if (handle.index == 0) return;  // retired already
    Table& t = GetTable();
    Slot& s = t.slots[handle.index];
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1;  // 0 would match a zeroed RefBase
    t.free.push_back(handle.index);
    handle = RefBase{};
}

Object::~Object() { RetireHandle(handle_); }

}  // namespace drelk
