#pragma once
// Registers every behaviour of the game shell (sound service, navigation,
// level advance, advertising, progress bars) for scene files.
namespace ty {
class Registry;
}
namespace truckyard {
void registerShellTypes(ty::Registry& r);
}
