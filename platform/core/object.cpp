#include "platform/core/object.h"

namespace ty {
namespace {
struct Slot {
    Object* ptr = nullptr;
    uint32_t generation = 1;
};
struct Table {
    std::vector<Slot> slots{1};  // slot 0 stays empty: id 0 means none
    std::vector<uint32_t> free;
    size_t live = 0;
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

Object::Object() {
    Table& t = table();
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index].ptr = this;
    id_ = {index, t.slots[index].generation};
    ++t.live;
}

namespace {
void release(ObjectId id) {
    Table& t = table();
    Slot& s = t.slots[id.index];
    s.ptr = nullptr;
    ++s.generation;
    t.free.push_back(id.index);
    --t.live;
}
}  // namespace

Object::~Object() {
    if (id_.index != 0) release(id_);
}

void retireObject(Object& o) {
    if (o.id_.index == 0) return;
    release(o.id_);
    o.id_ = {};
}

Object* findObject(ObjectId id) {
    Table& t = table();
    if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.index];
    return s.generation == id.generation ? s.ptr : nullptr;
}

size_t liveObjectCount() { return table().live; }

}  // namespace ty
