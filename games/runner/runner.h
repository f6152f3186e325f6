#pragma once
// Registers every behaviour of the number runner for scene files.
namespace ty {
class Registry;
}
namespace truckyard {
void registerRunnerTypes(ty::Registry& r);
}
