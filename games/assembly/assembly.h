#pragma once
// Registers every behaviour of the truck-assembly game for scene files.
namespace ty {
class Registry;
}
namespace truckyard {
void registerAssemblyTypes(ty::Registry& r);
}
