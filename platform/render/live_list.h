#pragma once
// Renderer bookkeeping: each kind of render component keeps a list of its
// live members (enabled, on an active entity), joined in onEnable and left in
// onDisable, so the renderer never walks the whole scene to find them.
#include <cstddef>
#include <vector>

namespace ty {

inline constexpr size_t kNotLive = static_cast<size_t>(-1);

struct LiveAccess {
    template <class T>
    static void join(std::vector<T*>& list, T* item) {
        if (item->liveIndex_ != kNotLive) return;
        item->liveIndex_ = list.size();
        list.push_back(item);
    }
    template <class T>
    static void leave(std::vector<T*>& list, T* item) {
        size_t i = item->liveIndex_;
        if (i == kNotLive || i >= list.size() || list[i] != item) return;
        T* last = list.back();
        list[i] = last;
        last->liveIndex_ = i;
        list.pop_back();
        item->liveIndex_ = kNotLive;
    }
};

}  // namespace ty
