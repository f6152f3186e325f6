/*
 * Holds one shared table of layer names, seeded on first use, which define changes and the lookups
 * and mask read.
 */
#include "platform/core/layers.h"

#include <array>

namespace ty::layers {
namespace {
std::array<std::string, kCount>& table() {
    static std::array<std::string, kCount> t = [] {
        std::array<std::string, kCount> a;
        a[0] = "Default";
        a[1] = "TransparentFX";
        a[2] = "Ignore Raycast";
        a[4] = "Water";
        a[5] = "UI";
        return a;
    }();
    return t;
}
}  // namespace

int index(const std::string& n) {
    // Unnamed slots hold empty strings, so an empty name would otherwise match slot 3 by default.
    if (n.empty()) return -1;
    auto& t = table();
    for (int i = 0; i < kCount; ++i)
        if (t[i] == n) return i;
    return -1;
}
const std::string& name(int i) {
    static const std::string none;
    return i >= 0 && i < kCount ? table()[i] : none;
}
bool define(int i, const std::string& n) {
    if (i < 0 || i >= kCount) return false;
    table()[i] = n;
    return true;
}
int mask(std::initializer_list<const char*> names) {
    // With the starting names, "Water" and "UI" give 16 | 32 = 48.
    int m = 0;
    for (const char* n : names)
        if (int i = index(n); i >= 0) m |= 1 << i;
    return m;
}
}  // namespace ty::layers
