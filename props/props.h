#pragma once
// Registers every behaviour of the garage's play-area props for scene files.
namespace ty {
class Registry;
}
namespace truckyard {
void registerPropsTypes(ty::Registry& r);
}
