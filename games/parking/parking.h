#pragma once
// Registers every behaviour of the path-drawing parking game for scene files.
namespace ty {
class Registry;
}
namespace truckyard {
void registerParkingTypes(ty::Registry& r);
}
