#include "platform/core/event.h"

namespace ty {

void StaticEvent::raise() {
    if (entries_.empty()) return;
    // Handlers may add or remove handlers while we run: walk a copy, and skip
    // entries removed meanwhile.
    auto snapshot = entries_;
    for (auto& e : snapshot) {
        if (e->removed) continue;
        if (e->ownerId && !findObject(e->ownerId)) continue;  // its behaviour is gone
        e->call();
    }
}

void StaticEvent::removeEntry(const void* owner, const Key& key) {
    // Like a multicast delegate: removes the most recently added match.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if ((*it)->owner == owner && (*it)->key == key) {
            (*it)->removed = true;
            entries_.erase(std::next(it).base());
            return;
        }
    }
}

void StaticEvent::clear() {
    for (auto& e : entries_) e->removed = true;
    entries_.clear();
}

}  // namespace ty
