#pragma once
// Named layers (0 to 31). Ray casts leave out "Ignore Raycast" by default.
#include <string>

namespace ty::layers {

inline constexpr int kCount = 32;
inline constexpr int kIgnoreRaycast = 2;

// -1 when no layer has this name.
int index(const std::string& name);
// Empty when the layer has no name.
const std::string& name(int index);
// Names a layer (project settings); false when the index is out of range.
bool define(int index, const std::string& name);
// Bit mask of the named layers; unknown names add nothing.
int mask(std::initializer_list<const char*> names);

}  // namespace ty::layers
