#pragma once
// Registers every behaviour of the number-triples game for scene files.
namespace ty {
class Registry;
}
namespace truckyard {
void registerTriplesTypes(ty::Registry& r);
}
