#pragma once
// Identity of scene objects. Entities and components are registered in one
// table; a handle holds an index and a generation and reads as none once its
// target is destroyed, so nothing holds a dangling pointer across frames.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace ty {

struct ObjectId {
    uint32_t index = 0;       // 0 is none
    uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
    explicit operator bool() const { return index != 0; }
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }

    // Entities and components come from pools of their own size, in the
    // order they are made: a scene loaded in scene order lies in memory in
    // that order, so a frame that walks its behaviours reads memory ahead
    // instead of jumping about the heap (the cost per behaviour stays the
    // same from a thousand of them to a hundred thousand).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

protected:
    // The behaviours' own family of pools (see Behaviour).
    static void* allocateBehaviour(std::size_t size);
    static void releaseBehaviour(void* p, std::size_t size);

private:
    friend void retireObject(Object& o);
    ObjectId id_;
};

// Ends an object's identity before its memory goes: handles to it read as
// none and its id is free, though the object is still there (a scene
// teardown frees its entities in one go at its end). Its id reads as none.
void retireObject(Object& o);

// Looks up a live object by id; null when it was destroyed.
Object* findObject(ObjectId id);
// Number of live objects, for tests and the debug overlay.
size_t liveObjectCount();

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p) : id_(p ? p->id() : ObjectId{}) {}
    Handle(T& p) : id_(p.id()) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Handle(const Handle<U>& o) : id_(o.id()) {}

    // Builds a handle from an id whose target is known to be a T.
    static Handle fromId(ObjectId id) {
        Handle h;
        h.id_ = id;
        return h;
    }

    T* get() const { return id_ ? static_cast<T*>(findObject(id_)) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectId id() const { return id_; }
    void reset() { id_ = {}; }

    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    ObjectId id_;
};

}  // namespace ty
