#include "platform/core/object.h"

#include <array>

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
// Never destroyed: objects that live in other statics (the world's
// entities) are freed at exit after this table would have been.
Table& table() {
    static Table& t = *new Table;
    return t;
}

// ---- pools ----------------------------------------------------------------------
// One pool per size (in steps of 16 bytes) up to kLargest; bigger objects
// go to the global heap. Freed blocks are reused first; chunks are kept.
// Behaviours have a family of their own whose sizes share one run of
// chunks: a scene's behaviours, whatever their classes, lie one after the
// other in the order they were made, and a transform or entity of the same
// size never comes between them, so the frame's walk over them in scene
// order reads memory straight on.
constexpr std::size_t kStep = 16;
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kChunk = 256 * 1024;
// Under AddressSanitizer every object comes from the global heap, so that
// the sanitizer sees each one on its own (a block inside a pool's chunk is
// invisible to it).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

struct Run {  // where the next new block of a pool (or of every behaviour pool) comes from
    char* next = nullptr;
    char* end = nullptr;
};
struct Pool {
    std::vector<void*> freed;
    Run run;
};
struct Pools {
    std::array<Pool, kLargest / kStep + 1> bySize;
    std::array<std::vector<void*>, kLargest / kStep + 1> behavioursFreed;
    Run behaviours;
};

Pools& pools() {
    static auto& p = *new Pools();  // outlives every object
    return p;
}

void* take(Run& run, std::size_t bytes) {
    if (static_cast<std::size_t>(run.end - run.next) < bytes) {
        run.next = static_cast<char*>(::operator new(kChunk));
        run.end = run.next + kChunk;
    }
    void* block = run.next;
    run.next += bytes;
    return block;
}

void* allocate(std::size_t size, bool behaviour) {
    if (!kPooled || size > kLargest) return ::operator new(size);
    const std::size_t steps = (size + kStep - 1) / kStep;
    Pools& p = pools();
    std::vector<void*>& freed = behaviour ? p.behavioursFreed[steps] : p.bySize[steps].freed;
    if (!freed.empty()) {
        void* block = freed.back();
        freed.pop_back();
        return block;
    }
    return take(behaviour ? p.behaviours : p.bySize[steps].run, steps * kStep);
}

void release(void* block, std::size_t size, bool behaviour) {
    if (!block) return;
    if (!kPooled || size > kLargest) {
        ::operator delete(block);
        return;
    }
    const std::size_t steps = (size + kStep - 1) / kStep;
    (behaviour ? pools().behavioursFreed[steps] : pools().bySize[steps].freed).push_back(block);
}
}  // namespace

void* Object::operator new(std::size_t size) { return allocate(size, false); }
void Object::operator delete(void* block, std::size_t size) { release(block, size, false); }
void* Object::allocateBehaviour(std::size_t size) { return allocate(size, true); }
void Object::releaseBehaviour(void* block, std::size_t size) { release(block, size, true); }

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
