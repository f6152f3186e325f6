#pragma once
// A class-level multicast event with no arguments. Handlers are added and
// removed by identity (object and member function, or free function). Raising
// with no handler does nothing; a handler removed while the event is being
// raised is not called afterwards; a handler whose behaviour was destroyed is
// skipped.
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/object.h"

namespace ty {

class StaticEvent {
public:
    template <class T>
    void add(T* obj, void (T::*method)()) {
        auto e = std::make_shared<Entry>();
        e->owner = obj;
        if constexpr (std::is_base_of_v<Object, T>) e->ownerId = obj->id();
        e->key = keyOf(method);
        e->call = [obj, method] { (obj->*method)(); };
        entries_.push_back(std::move(e));
    }
    template <class T>
    void remove(T* obj, void (T::*method)()) {
        removeEntry(obj, keyOf(method));
    }
    void add(void (*fn)()) {
        auto e = std::make_shared<Entry>();
        e->key = keyOf(fn);
        e->call = fn;
        entries_.push_back(std::move(e));
    }
    void remove(void (*fn)()) { removeEntry(nullptr, keyOf(fn)); }

    void raise();
    void operator()() { raise(); }
    size_t handlerCount() const { return entries_.size(); }
    void clear();

private:
    struct Key {
        unsigned char bytes[2 * sizeof(void*)] = {};
        bool operator==(const Key& o) const { return std::memcmp(bytes, o.bytes, sizeof bytes) == 0; }
    };
    template <class F>
    static Key keyOf(F f) {
        static_assert(sizeof(F) <= sizeof(Key::bytes));
        Key k;
        std::memcpy(k.bytes, &f, sizeof(F));
        return k;
    }
    struct Entry {
        const void* owner = nullptr;
        ObjectId ownerId;
        Key key;
        std::function<void()> call;
        bool removed = false;
    };
    void removeEntry(const void* owner, const Key& key);

    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace ty
